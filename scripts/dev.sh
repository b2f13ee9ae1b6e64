#!/usr/bin/env bash
# One entry point for developers and CI.
#   bash scripts/dev.sh run        install what is missing, build, start Tonvale
#   bash scripts/dev.sh test       install what is missing, build, run every test
#   bash scripts/dev.sh test-asan  the tests again, built with ASan + UBSan (reuses build/assets)
#   bash scripts/dev.sh fuzz       build the libFuzzer targets with clang, run each for a while
#   bash scripts/dev.sh bench      build and run the benchmarks under bench/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
action=${1:-run}
shift || true
jobs=${JOBS:-$(nproc)}

configure_and_build() { # build-dir [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

# Tests that open a window need a display; start a private Xvfb when there is none.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}

bash scripts/install-deps.sh

case "$action" in
  run)
    configure_and_build build
    exec build/app/tonvale "$@"
    ;;
  test)
    configure_and_build build
    with_display ctest --test-dir build --output-on-failure -j"$jobs" -LE fuzz "$@"
    ;;
  test-asan)
    configure_and_build build
    configure_and_build build-asan -DTONVALE_SANITIZE=ON -DTONVALE_BUILD_BENCH=OFF \
      -DTONVALE_BUILD_ASSETS=OFF -DTONVALE_ASSETS_DIR="$top/build/assets"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$top/tests/e2e/lsan.supp" \
      with_display ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "fuzz|noasan" "$@"
    ;;
  fuzz)
    configure_and_build build
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DTONVALE_FUZZ=ON \
      -DTONVALE_BUILD_BENCH=OFF -DTONVALE_BUILD_ASSETS=OFF -DTONVALE_ASSETS_DIR="$top/build/assets" >/dev/null
    # Only the fuzz targets: every executable under tests/fuzz.
    targets=$(cmake --build build-fuzz --target help | sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p')
    [ -n "$targets" ] && cmake --build build-fuzz -j"$jobs" --target $targets
    ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz "$@"
    ;;
  bench)
    configure_and_build build
    for b in build/bench/*/bench_*; do
      [ -x "$b" ] && "$b" "$@"
    done
    # The app itself in a window: CPU per frame idle and during a glissando, and launch time,
    # on both render drivers (starts its own Xvfb when there is no display).
    /usr/bin/python3 bench/desktop/app_frames.py
    /usr/bin/python3 bench/desktop/app_frames.py --cpus 0,1 --only idle,glissando
    ;;
  *)
    echo "usage: bash scripts/dev.sh run|test|test-asan|fuzz|bench" >&2
    exit 2
    ;;
esac
