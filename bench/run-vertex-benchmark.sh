#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Vertex tables and relations against the plain run: a generated table (2M rows and 300k names, or
# --rows N and --names N) with a fourth column `type` of four words in turn, and a
# vertex table of 9 in 10 of its names (taken from the plain run's vertex lines); each command
# below on one thread, taking turns; prints the median wall time, the peak memory and the ratio to
# the plain run.
#
#   bench/run-vertex-benchmark.sh [--runs N] [--rows N] [--names N] [--keep DIR]
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=3
rows=2000000
names=""
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --names) names=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--rows N] [--names N] [--keep DIR]" >&2; exit 2 ;;
  esac
done
names=${names:-$((rows * 3 / 20))}

. "$top/bench/common.sh"
bench_build tabulink make_table
tabulink="$build/app/tabulink"

bench_data tabulink-vertex-bench
table="$data/table-$rows-$names.csv"
typed="$data/typed-$rows-$names.csv"
nodes="$data/nodes-$rows-$names.csv"
[ -s "$table" ] || "$build/bench/make_table" --rows "$rows" --names "$names" --seed 1 --out "$table"
[ -s "$typed" ] || awk 'BEGIN { split("cites replies quotes likes", kind, " ") }
  NR == 1 { sub(/\r$/, ""); print $0 ",type"; next }
  { sub(/\r$/, ""); print $0 "," kind[NR % 4 + 1] }' "$table" >"$typed"
if [ ! -s "$nodes" ]; then
  "$tabulink" "$table" -o "$data/plain.net" -w 3 -q --threads 1
  # The labels of the vertex lines (names hold no quotes), but every tenth vertex.
  awk 'BEGIN { print "name" } /^\*Edges/ { exit }
    NR > 1 && $1 % 10 != 0 { s = $0; sub(/\r$/, "", s); sub(/^[0-9]+ "/, "", s); sub(/"$/, "", s)
      print "\"" s "\"" }' "$data/plain.net" >"$nodes"
fi

runs_named=(plain plain-typed add drop relation relation-drop)
declare -A commands=(
  [plain]="$table"
  [plain-typed]="$typed"
  [add]="$table --vertices $nodes --unknown add"
  [drop]="$table --vertices $nodes --unknown drop"
  [relation]="$typed --relation type"
  [relation-drop]="$typed --relation type --vertices $nodes --unknown drop"
)
declare -A times peaks
for _ in $(seq "$runs"); do
  for name in "${runs_named[@]}"; do
    # shellcheck disable=SC2086 # the command's words
    read -r t m < <(measure_once "$tabulink" ${commands[$name]} -w 3 -q --threads 1 \
      -o "$data/out.net")
    times[$name]="${times[$name]:-} $t"
    [ "$m" -gt "${peaks[$name]:-0}" ] && peaks[$name]=$m
  done
done
rm -f "$data/out.net" "$data"/out.*.clu

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
plain=$(median "${times[plain]}")
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "$rows rows, $(($(wc -l <"$nodes") - 1)) vertex-table rows; median of $runs runs, taking turns."
echo
printf '| %-13s | %8s | %9s | %9s |\n' "run" "wall s" "peak MB" "vs plain"
printf '|%s|%s|%s|%s|\n' "---------------" "---------:" "----------:" "----------:"
for name in "${runs_named[@]}"; do
  t=$(median "${times[$name]}")
  awk -v k="$name" -v t="$t" -v c="$plain" -v p="${peaks[$name]}" 'BEGIN {
      printf "| %-13s | %8.3f | %9.1f | %8.2fx |\n", k, t / 1e6, p / 1024, t / c }'
done
