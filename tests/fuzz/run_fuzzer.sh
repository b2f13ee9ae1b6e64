#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on its seeds: run_fuzzer.sh FUZZER midi|wav|online WORK SECONDS [SEED_DIR...]
# Seed folders that do not exist (songs not compiled yet) are left out. Findings are written
# to WORK as crash-*, leak-*, timeout-* or oom-* files and make the run fail.
set -euo pipefail
fuzzer=$1 kind=$2 work=$3 seconds=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
corpus="$work/corpus"
mkdir -p "$corpus"
/usr/bin/python3 "$here/make_seeds.py" "$kind" "$corpus"
seeds=()
for d in "$@"; do
  [ -d "$d" ] && seeds+=("$d")
done
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 -max_len=65536 \
  -dict="$here/$kind.dict" -artifact_prefix="$work/" -print_final_stats=1 \
  "$corpus" "${seeds[@]}"
