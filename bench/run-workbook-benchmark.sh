#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The workbook reader against the text reader: a generated table of a million rows (or --rows N)
# converted with the named options as CSV, as .xlsx and as .ods (bench/workbook_from_csv.py), the
# three taking turns; prints the median wall time, the peak memory and the ratio to the CSV.
#
#   bench/run-workbook-benchmark.sh [--runs N] [--rows N] [--keep DIR]
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
rows=1000000
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--rows N] [--keep DIR]" >&2; exit 2 ;;
  esac
done

. "$top/bench/common.sh"
bench_build tabulink make_table
tabulink="$build/app/tabulink"

bench_data tabulink-workbook-bench
table="$data/table-$rows.csv"
[ -s "$table" ] || "$build/bench/make_table" --rows "$rows" --names $((rows / 10)) --seed 1 --out "$table"
for kind in xlsx ods; do
  [ -s "$data/table-$rows.$kind" ] || python3 "$top/bench/workbook_from_csv.py" "$table" "$data/table-$rows.$kind"
done

declare -A times peaks
for _ in $(seq "$runs"); do
  for kind in csv xlsx ods; do
    read -r t m < <(measure_once "$tabulink" "$data/table-$rows.$kind" -w 3 -q -o "$data/out.net")
    times[$kind]="${times[$kind]:-} $t"
    [ "$m" -gt "${peaks[$kind]:-0}" ] && peaks[$kind]=$m
  done
done
rm -f "$data/out.net"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
csv=$(median "${times[csv]}")
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "$rows rows; median of $runs runs, taking turns; peak resident memory from /usr/bin/time."
echo
printf '| %-5s | %11s | %8s | %9s | %9s |\n' "table" "bytes" "wall s" "peak MB" "vs CSV"
printf '|%s|%s|%s|%s|%s|\n' "-------" "------------:" "---------:" "----------:" "----------:"
for kind in csv xlsx ods; do
  t=$(median "${times[$kind]}")
  awk -v k="$kind" -v b="$(stat -c %s "$data/table-$rows.$kind")" -v t="$t" -v c="$csv" \
    -v p="${peaks[$kind]}" 'BEGIN {
      printf "| %-5s | %11d | %8.3f | %9.1f | %8.2fx |\n", k, b, t / 1e6, p / 1024, t / c }'
done
