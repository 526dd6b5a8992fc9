#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the libFuzzer targets.
#   tools/fuzz.sh [--seconds N]     builds them (build-sanitize/, clang with AddressSanitizer and
#                                   UndefinedBehaviorSanitizer) and runs each for N seconds (default
#                                   600), keeping what they find in build-sanitize/fuzz-corpus/.
#   tools/fuzz.sh --target BIN --seconds N --max-len L --seeds DIR
#                                   runs one target from its seed corpus (the test run's short form);
#                                   new inputs go to a scratch folder, a crash to BIN's folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target="" seconds="" max_len=4096 seeds="" corpus=""
while [ $# -gt 0 ]; do
  case "$1" in
    --target) target=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    *) echo "tools/fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

run_one() {
  local binary=$1 work=$2
  mkdir -p "$work" "$(dirname "$binary")/artifacts"
  # -timeout: a single input that takes this long counts as a hang and fails the run.
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$(dirname "$binary")/artifacts/" "$work" "$seeds"
}

if [ -n "$target" ]; then
  : "${seconds:=15}"
  if [ -n "$corpus" ]; then
    run_one "$target" "$corpus"
  else
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    run_one "$target" "$scratch"
  fi
  exit 0
fi

: "${seconds:=600}"
build="$top/build-sanitize"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABULINK_BUILD_UI=OFF -DTABULINK_SANITIZE="address;undefined" >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target fuzz_rows fuzz_numeric fuzz_conversion fuzz_workbook
declare -A lengths=([rows]=20000 [numeric]=64 [conversion]=8192 [workbook]=16384)
for name in rows numeric conversion workbook; do
  echo "== fuzz_$name for $seconds s"
  max_len=${lengths[$name]} seeds="$top/tests/fuzz/corpus/$name"
  run_one "$build/tests/fuzz/fuzz_$name" "$build/fuzz-corpus/$name"
done
