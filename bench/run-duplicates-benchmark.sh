#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Merging duplicates against the plain run of the same table: `-w 3 --duplicates sum|count|max`
# against `-w 3`, both on one thread and both on the most threads, taking turns in each round, so
# that a change in the machine's load falls on both alike. For each table: the median of the ratios
# merged / plain (and their range), the peak resident memory of each, and the bytes a distinct pair
# adds (the peaks' difference over the pairs). The tables: 2 million rows of 300k names, 5 million
# of 300k names (few pairs repeat) and 10 million of 20k names (most do). Builds Release into
# build-bench/; the tables go to a temporary folder.
#
#   bench/run-duplicates-benchmark.sh [--runs N] [--threads MAX] [--quick] [--keep DIR]
#
#   --runs N       rounds (default 5)
#   --threads MAX  the most threads (default: every core)
#   --quick        only the 2-million-row table, sums only
#   --keep DIR     generate the tables into DIR and leave them there (reused when present)
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
most=$(nproc)
quick=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --threads) most=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--threads MAX] [--quick] [--keep DIR]" >&2; exit 2 ;;
  esac
done

. "$top/bench/common.sh"
bench_build tabulink make_table
tabulink="$build/app/tabulink"
make_table="$build/bench/make_table"

bench_data tabulink-duplicates

# name | rows | distinct names | policies
sets=("2M|2000000|300000|sum" "5M|5000000|300000|sum count max" "10M|10000000|20000|sum")
[ "$quick" = 1 ] && sets=("${sets[@]:0:1}")

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
most_of() { printf '%s\n' "$@" | sort -g | tail -n 1; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "$runs rounds; in each the plain run and the merging run take turns. Ratios: merged / plain,"
echo "median (least to most); peak resident memory from /usr/bin/time (the largest of the rounds)."
echo
printf '| %-22s | %7s | %-22s | %9s | %9s | %8s |\n' "table, policy" "threads" "merged / plain, wall" \
  "merged MB" "plain MB" "B / pair"
printf '|%s|%s|%s|%s|%s|%s|\n' "------------------------" "--------:" "------------------------" \
  "----------:" "----------:" "---------:"

for entry in "${sets[@]}"; do
  IFS='|' read -r name rows names policies <<<"$entry"
  file="$data/$name.csv"
  [ -s "$file" ] || "$make_table" --rows "$rows" --names "$names" --seed 1 --out "$file"
  out="$data/out.net"
  cat "$file" >/dev/null  # from the page cache from the first round on
  for policy in $policies; do
    # The distinct pairs, from the summary line: "V vertices, E edges from R rows ...".
    pairs=$("$tabulink" "$file" -o "$out" -w 3 --duplicates "$policy" --threads 1 2>&1 |
      sed -n 's/.* vertices, \([0-9]*\) edges from.*/\1/p')
    for t in 1 "$most"; do
      ratios=()
      plain_kb=0
      merged_kb=0
      for _ in $(seq "$runs"); do
        read -r plain_us kb < <(measure_once "$tabulink" "$file" -o "$out" -w 3 -q --threads "$t")
        [ "$kb" -gt "$plain_kb" ] && plain_kb=$kb
        read -r merged_us kb < <(measure_once "$tabulink" "$file" -o "$out" -w 3 -q \
          --duplicates "$policy" --threads "$t")
        [ "$kb" -gt "$merged_kb" ] && merged_kb=$kb
        ratios+=("$(awk -v m="$merged_us" -v p="$plain_us" 'BEGIN { printf "%.3f", m / p }')")
      done
      awk -v l="$name $policy" -v t="$t" -v med="$(median "${ratios[@]}")" \
        -v lo="$(least "${ratios[@]}")" -v hi="$(most_of "${ratios[@]}")" -v m="$merged_kb" \
        -v p="$plain_kb" -v pairs="$pairs" \
        'BEGIN { printf "| %-22s | %7s | %5.2f (%4.2f to %4.2f)    | %9.1f | %9.1f | %8.0f |\n",
                 l, t, med, lo, hi, m / 1024, p / 1024, (m - p) * 1024 / pairs }'
    done
  done
  rm -f "$out"
done
