#!/usr/bin/env bash
# One entry point for developers and CI.
#   bash scripts/dev.sh run        install what is missing, build, start Tonvale
#   bash scripts/dev.sh test       install what is missing, build, run every test
#   bash scripts/dev.sh test-asan  the tests again, built with ASan + UBSan (reuses build/assets)
#   bash scripts/dev.sh test-tsan  the tests labelled `threads`, built with clang's ThreadSanitizer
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
  test-tsan)
    configure_and_build build
    # Only the tests that cross threads (tests/audio's tonvale_thread_tests target): the rest
    # runs on one thread, where ThreadSanitizer has nothing to find.
    CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS="-fsanitize=thread -g" -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" \
      -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DTONVALE_BUILD_BENCH=OFF \
      -DTONVALE_BUILD_ASSETS=OFF -DTONVALE_ASSETS_DIR="$top/build/assets" >/dev/null
    cmake --build build-tsan -j"$jobs" --target tonvale_thread_tests
    # A report fails the test (exitcode); its stack names functions through llvm-symbolizer.
    # Kernels with more address randomisation than this TSan knows stop it at start with
    # "unexpected memory mapping": setarch -R runs the tests without it.
    TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 external_symbolizer_path=/usr/lib/llvm-14/bin/llvm-symbolizer" \
      setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads "$@"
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
    echo "usage: bash scripts/dev.sh run|test|test-asan|test-tsan|fuzz|bench" >&2
    exit 2
    ;;
esac
