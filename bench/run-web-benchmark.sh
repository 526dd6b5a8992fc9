#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the browser page against the command line: builds the page (tools/build-web.sh) and a
# Release tabulink in build-bench/, generates the 2-million-row benchmark table, and converts it in
# headless chromium and with `TABULINK_THREADS=1 tabulink`, taking turns; prints the medians.
#
#   bench/run-web-benchmark.sh [--runs N]     (default 5)
#
# Nothing here judges the timings: it reports them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
[ "${1:-}" = "--runs" ] && runs=$2
. "$top/bench/common.sh"
bench_build tabulink make_table
"$top/tools/build-web.sh" >/dev/null
bench_data tabulink-web-bench
"$build/bench/make_table" --rows 2000000 --names 300000 --seed 1 --out "$data/2M.txt"
/usr/bin/python3 "$top/tests/web/run-web-tests.py" --page "$top/build-web/index.html" \
  --program "$build/app/tabulink" --time "$data/2M.txt" --runs "$runs"
