#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conversion on 1 to 15 threads against `wc -l` and `cat` on the same file, all in one run and
# taking turns, so that a change in the machine's load falls on every figure alike. For the 2- and
# 10-million-row tables (1 million names for the larger): the named-option run `-w 3` at every
# thread count, the nine-parameter run at 1 and at the most threads, the phases of the run on the
# most threads (bench/thread_phases), the floor (reading the table by position and writing an
# output of the network's size at its offsets, with the sync and the replace), and the peak
# resident memory. Builds Release into build-bench/; the tables go to a temporary folder.
#
#   bench/run-threads-benchmark.sh [--runs N] [--threads MAX] [--quick] [--keep DIR]
#
#   --runs N       rounds (default 5); the tables show medians
#   --threads MAX  the most threads (default 15)
#   --quick        only the 2-million-row table
#   --keep DIR     generate the tables into DIR and leave them there (reused when present)
#
# Nothing here judges the timings: it reports them.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=5
most=15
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
bench_build tabulink make_table thread_phases
tabulink="$build/app/tabulink"
make_table="$build/bench/make_table"
phases="$build/bench/thread_phases"

bench_data tabulink-threads

# name | rows | distinct names
sets=("2M|2000000|300000" "10M|10000000|1000000")
[ "$quick" = 1 ] && sets=("${sets[@]:0:1}")

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo), Linux $(uname -r)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "Median of $runs rounds; in each round every command runs once, in turn. Peak resident memory"
echo "from /usr/bin/time (the largest of the rounds)."

for entry in "${sets[@]}"; do
  IFS='|' read -r name rows names <<<"$entry"
  file="$data/$name.csv"
  [ -s "$file" ] || "$make_table" --rows "$rows" --names "$names" --seed 1 --out "$file"
  out="$data/out.net"
  cat "$file" >/dev/null  # from the page cache from the first round on
  "$tabulink" "$file" -o "$out" -w 3 -q --threads 1
  net_bytes=$(stat -c %s "$out")
  declare -A times=() peaks=()
  commands=()
  for t in $(seq 1 "$most"); do commands+=("named $t"); done
  commands+=("nine 1" "nine $most" "wc" "cat" "floor")
  for _ in $(seq "$runs"); do
    for c in "${commands[@]}"; do
      set -- $c
      case "$1" in
        named) read -r us kb < <(measure_once "$tabulink" "$file" -o "$out" -w 3 -q --threads "$2") ;;
        nine) read -r us kb < <(measure_once env TABULINK_THREADS="$2" "$tabulink" "$file" "$out" \
                                comma 1 2 3 1 1 1) ;;
        wc) read -r us kb < <(measure_once wc -l "$file") ;;
        cat) read -r us kb < <(measure_once cat "$file") ;;
        floor) read -r us kb < <(measure_once "$phases" floor "$file" "$out" "$most" "$net_bytes") ;;
      esac
      times[$c]="${times[$c]:-} $us"
      [ "$kb" -gt "${peaks[$c]:-0}" ] && peaks[$c]=$kb
    done
  done
  # shellcheck disable=SC2086
  wc_us=$(median ${times[wc]})
  # shellcheck disable=SC2086
  cat_us=$(median ${times[cat]})
  # shellcheck disable=SC2086
  one_us=$(median ${times[named 1]})
  echo
  echo "### $name rows, $names names ($(stat -c %s "$file") bytes in, $net_bytes bytes out)"
  echo
  printf '| %-18s | %8s | %8s | %8s | %8s | %9s |\n' "run" "wall s" "/ wc -l" "/ cat" "speed-up" \
    "peak MB"
  printf '|%s|%s|%s|%s|%s|%s|\n' "--------------------" "---------:" "---------:" "---------:" \
    "---------:" "----------:"
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086
    us=$(median ${times[$c]})
    set -- $c
    case "$1" in
      named) label="-w 3 --threads $2" ;;
      nine) label="nine, $2 thread$([ "$2" = 1 ] || echo s)" ;;
      wc) label="wc -l" ;;
      cat) label="cat" ;;
      floor) label="floor ($most threads)" ;;
    esac
    awk -v l="$label" -v us="$us" -v w="$wc_us" -v c="$cat_us" -v o="$one_us" -v kb="${peaks[$c]}" \
      'BEGIN { printf "| %-18s | %8.3f | %8.1f | %8.1f | %8.2f | %9.1f |\n",
               l, us / 1e6, us / w, us / c, o / us, kb / 1024 }'
  done
  echo
  echo "Phases of the run on $most threads (ms, median of $runs):"
  lines=()
  for _ in $(seq "$runs"); do lines+=("$("$phases" run "$file" "$out" "$most")"); done
  printf '%s\n' "${lines[@]}" | awk '
    { for (i = 1; i < NF; i += 2) { name[i] = $i; v[i, NR] = $(i + 1) } fields = NF }
    END {
      for (i = 1; i < fields; i += 2) {
        # The median by an insertion sort (no asort in every awk).
        for (r = 1; r <= NR; ++r) {
          x = v[i, r]; for (k = r - 1; k >= 1 && a[k] > x; --k) a[k + 1] = a[k]; a[k + 1] = x
        }
        printf "%s %.1f  ", name[i], a[int((NR + 1) / 2)]
      }
      printf "\n"
    }'
  rm -f "$out"
  unset times peaks
done
