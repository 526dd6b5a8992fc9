#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Tabulink (Release, no windows) in build-bench/, generates the benchmark tables into a
# temporary folder, converts each with tabulink beside `wc -l` on the same file, and prints a table.
# Then it runs the window-mode engine path (counting pass and progress) against the command-line path
# on the largest table. The tables are removed at the end.
#
#   bench/run-benchmark.sh [--runs N] [--quick] [--keep DIR]
#
#   --runs N    runs per measurement (default 5); the table shows the median wall time
#   --quick     only the 100-thousand and 2-million-row tables
#   --keep DIR  generate the tables into DIR and leave them there (reused when present)
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
quick=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--quick] [--keep DIR]" >&2; exit 2 ;;
  esac
done

. "$top/bench/common.sh"
bench_build tabulink make_table window_run
tabulink="$build/app/tabulink"
make_table="$build/bench/make_table"
window_run="$build/bench/window_run"

bench_data tabulink-bench

# name | rows | distinct names | generator options
sets=(
  "100k|100000|20000|"
  "2M|2000000|300000|"
  "2M 2-mode|2000000|200000|--two-mode --second-names 100000"
  "2M quotes CRLF blanks|2000000|300000|--quotes --crlf --blank-rows 5"
  "10M 20k names|10000000|20000|"
  "10M|10000000|1000000|"
)
[ "$quick" = 1 ] && sets=("${sets[@]:0:4}")

# Runs a command once and prints "seconds peak_kilobytes"; the command's output goes nowhere.
# Runs a command $runs times; prints "median_seconds peak_megabytes".
measure() {
  local times=() peak=0 t m
  for _ in $(seq "$runs"); do
    read -r t m < <(measure_once "$@")
    times+=("$t")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  awk -v us="$median" -v kb="$peak" 'BEGIN {printf "%.4f %.1f\n", us / 1e6, kb / 1024}'
}

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo), Linux $(uname -r)"
echo "Median of $runs runs; peak resident memory from /usr/bin/time."
echo
printf '| %-22s | %10s | %9s | %11s | %8s | %9s | %11s | %8s | %7s |\n' \
  "table" "rows" "names" "bytes" "wall s" "peak MB" "rows/s" "wc -l s" "ratio"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' "------------------------" "-----------:" "----------:" \
  "------------:" "---------:" "----------:" "------------:" "---------:" "--------:"

largest=""
largest_mode=1
for entry in "${sets[@]}"; do
  IFS='|' read -r name rows names options <<<"$entry"
  file="$data/$(echo "$name" | tr ' ' '_').csv"
  # shellcheck disable=SC2086
  [ -s "$file" ] || "$make_table" --rows "$rows" --names "$names" --seed 1 $options --out "$file"
  mode=1
  case "$options" in *--two-mode*) mode=2 ;; esac
  bytes=$(stat -c %s "$file")
  cat "$file" >/dev/null  # the first run should not pay for reading the disk
  read -r wall peak < <(measure "$tabulink" "$file" "$data/out.net" comma 1 2 3 1 "$mode" 1)
  read -r wc_wall _ < <(measure wc -l "$file")
  awk -v n="$name" -v r="$rows" -v d="$names" -v b="$bytes" -v w="$wall" -v p="$peak" \
    -v c="$wc_wall" 'BEGIN {
      printf "| %-22s | %10d | %9d | %11d | %8.3f | %9.1f | %11.0f | %8.3f | %7.1f |\n",
             n, r, d, b, w, p, r / w, c, w / c }'
  largest=$file
  largest_mode=$mode
  [ "$rows" = 100000 ] && small_per_row=$(awk -v w="$wall" -v r="$rows" 'BEGIN {print w / r}')
  [ "$rows" = 10000000 ] && large_per_row=$(awk -v w="$wall" -v r="$rows" 'BEGIN {print w / r}')
done
rm -f "$data/out.net"
if [ -n "${small_per_row:-}" ] && [ -n "${large_per_row:-}" ]; then
  awk -v s="$small_per_row" -v l="$large_per_row" 'BEGIN {
    printf "\nTime per row at 10M rows (1M names) / at 100k rows: %.2f\n", l / s }'
fi

echo
echo "Window-mode engine path on $(basename "$largest") (same settings, feedback that only counts):"
# The two paths take turns, so that a change in the machine's load falls on both alike.
cli_times=() win_times=() cli_peak=0 win_peak=0
for _ in $(seq "$runs"); do
  read -r t m < <(measure_once "$window_run" command-line "$largest" "$data/out.net" "$largest_mode")
  cli_times+=("$t")
  [ "$m" -gt "$cli_peak" ] && cli_peak=$m
  read -r t m < <(measure_once "$window_run" window "$largest" "$data/out.net" "$largest_mode")
  win_times+=("$t")
  [ "$m" -gt "$win_peak" ] && win_peak=$m
done
median_of() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] / 1e6}'; }
cli_wall=$(median_of "${cli_times[@]}")
win_wall=$(median_of "${win_times[@]}")
cli_peak=$(awk -v kb="$cli_peak" 'BEGIN {printf "%.1f", kb / 1024}')
win_peak=$(awk -v kb="$win_peak" 'BEGIN {printf "%.1f", kb / 1024}')
calls=$("$window_run" window "$largest" "$data/out.net" "$largest_mode" 2>&1 >/dev/null)
rm -f "$data/out.net"
awk -v c="$cli_wall" -v w="$win_wall" -v cp="$cli_peak" -v wp="$win_peak" 'BEGIN {
  printf "| path         | wall s | peak MB |\n|--------------|-------:|--------:|\n"
  printf "| command line | %6.3f | %7.1f |\n| window       | %6.3f | %7.1f |\n", c, cp, w, wp
  printf "Window mode adds %.1f%%.\n", (w / c - 1) * 100 }'
echo "Window feedback calls: $calls"
