#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The workbook reader against the text reader: a generated table of a million rows (or --rows N)
# converted with the named options as CSV, as .xlsx and as .ods (bench/workbook_from_csv.py, or
# with --soffice also as LibreOffice saves them), taking turns, each on one thread and on the
# default threads; prints the median wall time, the peak memory and the ratio to the CSV on one
# thread and on the default threads.
#
#   bench/run-workbook-benchmark.sh [--runs N] [--rows N] [--keep DIR] [--soffice]
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
rows=1000000
keep=""
soffice=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --soffice) soffice=1; shift ;;
    *) echo "usage: $0 [--runs N] [--rows N] [--keep DIR] [--soffice]" >&2; exit 2 ;;
  esac
done

. "$top/bench/common.sh"
bench_build tabulink make_table
tabulink="$build/app/tabulink"

bench_data tabulink-workbook-bench
table="$data/table-$rows.csv"
[ -s "$table" ] || "$build/bench/make_table" --rows "$rows" --names $((rows / 10)) --seed 1 --out "$table"
kinds="csv xlsx ods"
for kind in xlsx ods; do
  [ -s "$data/table-$rows.$kind" ] || python3 "$top/bench/workbook_from_csv.py" "$table" "$data/table-$rows.$kind"
done
if [ -n "$soffice" ]; then
  # LibreOffice's own saves: its CSV import (comma, double quotes, UTF-8), then its writers.
  mkdir -p "$data/lo"
  for kind in xlsx ods; do
    [ -s "$data/lo/table-$rows.$kind" ] || soffice "-env:UserInstallation=file://$data/lo/profile" \
      --headless --infilter="CSV:44,34,76,1" \
      --convert-to "$kind" --outdir "$data/lo" "$table" >/dev/null 2>&1
    cp "$data/lo/table-$rows.$kind" "$data/table-$rows.lo.$kind"
  done
  kinds="$kinds lo.xlsx lo.ods"
fi

declare -A times peaks
for _ in $(seq "$runs"); do
  for kind in $kinds; do
    for threads in 1 default; do
      set -- "$tabulink" "$data/table-$rows.$kind" -w 3 -q -o "$data/out.net"
      [ "$threads" = 1 ] && set -- "$@" --threads 1
      read -r t m < <(measure_once "$@")
      times[$kind.$threads]="${times[$kind.$threads]:-} $t"
      [ "$m" -gt "${peaks[$kind.$threads]:-0}" ] && peaks[$kind.$threads]=$m
    done
  done
done
rm -f "$data/out.net"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
csv1=$(median "${times[csv.1]}")
csvn=$(median "${times[csv.default]}")
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "$rows rows; median of $runs runs, taking turns; peak resident memory from /usr/bin/time."
echo
printf '| %-7s | %7s | %11s | %8s | %8s | %13s | %18s |\n' "table" "threads" "bytes" "wall s" \
  "peak MB" "vs CSV, 1 thread" "vs CSV, default"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "---------" "--------:" "------------:" "---------:" \
  "---------:" "---------------:" "-------------------:"
for kind in $kinds; do
  for threads in 1 default; do
    t=$(median "${times[$kind.$threads]}")
    awk -v k="$kind" -v n="$threads" -v b="$(stat -c %s "$data/table-$rows.$kind")" -v t="$t" \
      -v c1="$csv1" -v cn="$csvn" -v p="${peaks[$kind.$threads]}" 'BEGIN {
        printf "| %-7s | %7s | %11d | %8.3f | %8.1f | %15.2fx | %18.2fx |\n", k, n, b, t / 1e6,
          p / 1024, t / c1, t / cn }'
  done
done
