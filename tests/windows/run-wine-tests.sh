#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end cases of the Windows program under wine, against the Linux program:
#   tests/windows/run-wine-tests.sh LINUX_TABULINK WINDOWS_BUILD_DIR
# Both programs convert the same tables (the fixtures, the sample, a generated million-row table;
# 1-mode, 2-mode, directed, standard output) and must write the same bytes and messages. Then the
# cases that only Windows has: non-ASCII names, backslash and drive paths, a read-only output, an
# output another program holds open, a name Windows refuses, runs interrupted while they read the
# table and while they write the network. After every case
# no temporary file may be left, beside the output or in the temporary folder. The caller chooses
# the wine prefix (WINEPREFIX; tools/test-windows.sh makes a fresh one); every name given to the Windows program is a Windows
# name (winepath -w), since wine would also take Unix names and so hide a Windows path fault.
set -uo pipefail
linux_exe=$(realpath "$1")
build=$(realpath "$2")
top=$(cd "$(dirname "$0")/../.." && pwd)
windows_exe="$build/app/tabulink.exe"
hold_open="$build/tests/windows/hold_open.exe"
work="$build/wine-e2e"
passed=0
failed=0

rm -rf "$work"
mkdir -p "$work"
# The prefix made and its server up before the first case, as tools/test-windows.sh does; a no-op
# when they are.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
wine_temp=$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d '\r')
wine_temp_unix=$(winepath -u "$wine_temp" 2>/dev/null)

win() { winepath -w "$1" 2>/dev/null; }

pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }

# Leftover temporary files: hidden ones beside outputs, records in the temporary folder.
leftovers() {
  find "$work" -name '.*.tabulink-*' 2>/dev/null
  [ -n "$wine_temp_unix" ] && find "$wine_temp_unix" -maxdepth 1 -name 'tabulink-*' 2>/dev/null
}

check_clean() {
  local left
  left=$(leftovers)
  if [ -n "$left" ]; then fail "$1" "temporary files left: $left"; return 1; fi
  return 0
}

# run_windows DIR ARGS...: runs the Windows program in DIR; status, stdout, stderr in DIR/.result.
run_windows() {
  local dir=$1
  shift
  (cd "$dir" && wine "$windows_exe" "$@" </dev/null >"$dir/.stdout" 2>"$dir/.stderr")
  echo $? >"$dir/.status"
}

run_linux() {
  local dir=$1
  shift
  (cd "$dir" && "$linux_exe" "$@" </dev/null >"$dir/.stdout" 2>"$dir/.stderr")
  echo $? >"$dir/.status"
}

# same NAME INPUT OUTPUT_NAME PARAMETERS...: both programs convert INPUT into OUTPUT_NAME (or "-")
# with the seven other parameters; the network, standard output, messages and status must match.
same() {
  local name=$1 input=$2 output=$3
  shift 3
  local l="$work/$name/linux" w="$work/$name/windows"
  mkdir -p "$l" "$w"
  local linux_out=$output windows_out=$output
  [ "$output" = - ] || { linux_out="$l/$output"; windows_out=$(win "$w/$output"); }
  run_linux "$l" "$input" "$linux_out" "$@"
  run_windows "$w" "$(win "$input")" "$windows_out" "$@"
  local what
  for what in .status .stdout .stderr; do
    if ! cmp -s "$l/$what" "$w/$what"; then
      fail "$name" "$what differs: linux $(head -c 200 "$l/$what" | od -c | head -3), windows $(head -c 200 "$w/$what" | od -c | head -3)"
      return
    fi
  done
  if [ "$output" != - ] && ! cmp -s "$l/$output" "$w/$output"; then
    fail "$name" "the networks differ"
    return
  fi
  if [ "$(cat "$l/.status")" != 0 ]; then fail "$name" "no network written: $(cat "$l/.stderr")"; return; fi
  check_clean "$name" && pass "$name: identical to the Linux build"
}

# expect NAME STATUS MESSAGE: the last Windows run in $work/$NAME ended so.
expect() {
  local name=$1 status=$2 message=$3 dir="$work/$1"
  local got_status got_message
  got_status=$(cat "$dir/.status")
  got_message=$(cat "$dir/.stderr")
  if [ "$got_status" != "$status" ] || [ "$got_message" != "$message" ]; then
    fail "$name" "expected status $status and '$message', got $got_status and '$got_message'"
    return 1
  fi
  return 0
}

# --- The same bytes as the Linux build -----------------------------------------------------------
sample="$top/examples/coauthors.csv"
same sample-1mode "$sample" out.net comma 1 2 3 1 1 1
same sample-2mode "$sample" out.net comma 1 2 3 1 2 1
same sample-directed "$sample" out.net comma 1 2 0 1 1 0
same sample-stdout "$sample" - comma 1 2 -1 1 2 0
same ann-1mode "$top/tests/data/ann.txt" out.net semicolon 1 2 3 0 1 1
same ann-2mode "$top/tests/data/ann.txt" out.net semicolon 1 2 3 0 2 1

# A generated table: a million rows over about 300000 names, mixed case, values, a header, an
# empty cell and a loop, CR LF and LF line ends. generate ROWS FILE writes one of ROWS rows.
generate() {
  awk -v rows="$1" 'BEGIN {
    print "from\tto\tweight\r";
    for (i = 0; i < rows; i++) {
      a = (i * 7919) % 200003; b = (i * 104729 + 13) % 100019;
      first = (a % 3 == 0) ? "Name" a : "name" a;
      second = (i == 500) ? "" : (i == 700 ? first : "Org " b);
      printf "%s\t%s\t%d%s\n", first, second, i % 97, (i % 2 ? "\r" : "");
    }
  }' >"$2"
}
table="$work/generated.txt"
generate 1000000 "$table"
same generated-1mode "$table" out.net tab 1 2 3 1 1 1
same generated-2mode "$table" out.net tab 1 2 3 1 2 0
same generated-stdout "$table" - tab 2 1 0 1 2 1

# --- Messages that name a file: the same text with the name as given ----------------------------
mkdir -p "$work/missing"
run_windows "$work/missing" "$(win "$work/missing/none.csv")" out.net comma 1 2 3 1 1 1
expect missing 1 "Error: Input file does not exist!" && check_clean missing && pass "missing input"

# --- Names ---------------------------------------------------------------------------------------
d="$work/names"
mkdir -p "$d/sub folder"
cp "$sample" "$d/Ωmega.csv"
run_windows "$d" "$(win "$d/Ωmega.csv")" "$(win "$d/表.net")" comma 1 2 3 1 1 1
if expect names 0 "" && cmp -s "$d/表.net" "$work/sample-1mode/linux/out.net" &&
  [ "$(find "$d" -name '*.net' | wc -l)" = 1 ]; then
  check_clean names && pass "non-ASCII names (Ωmega.csv into 表.net)"
else
  fail names "表.net missing or wrong: $(ls "$d")"
fi
# A plain name in the current folder, replacing an old file there.
printf 'old network\r\n' >"$d/plain.net"
run_windows "$d" 'Ωmega.csv' plain.net comma 1 2 3 1 1 1
if expect names 0 "" && cmp -s "$d/plain.net" "$work/sample-1mode/linux/out.net"; then
  check_clean names && pass "a plain name replaces the old file"
else
  fail names "plain.net not replaced"
fi
# Relative names with backslashes, from the current folder; and the drive form of a full name.
run_windows "$d" 'Ωmega.csv' 'sub folder\rel.net' comma 1 2 3 1 1 1
if expect names 0 "" && cmp -s "$d/sub folder/rel.net" "$work/sample-1mode/linux/out.net"; then
  check_clean names && pass "relative name with a backslash"
else
  fail names "sub folder\\rel.net missing or wrong"
fi
drive_name=$(win "$d/sub folder/drive.net")
case "$drive_name" in
  [A-Za-z]:\\*) ;;
  *) fail names "no drive form: $drive_name" ;;
esac
run_windows "$d" "$(win "$d/Ωmega.csv")" "${drive_name//\\//}" comma 1 2 3 1 1 1
if expect names 0 "" && cmp -s "$d/sub folder/drive.net" "$work/sample-1mode/linux/out.net"; then
  check_clean names && pass "drive name with forward slashes ($drive_name)"
else
  fail names "$drive_name missing or wrong"
fi
# A path longer than the 260 characters of plain Windows names.
# (winepath itself stops at 260, so the Windows name is the folder's and the rest with backslashes.)
deep=$(printf 'folder-%02d-abcdefghijklmnopqrstuvwxyz/' $(seq 12))
long="$d/$deep"
long_windows="$(win "$d")\\${deep//\//\\}"
mkdir -p "$long"
cp "$sample" "$long/in.csv"
printf 'old network\r\n' >"$long/out.net"
run_windows "$d" "${long_windows}in.csv" "${long_windows}out.net" comma 1 2 3 1 1 1
if expect names 0 "" && cmp -s "$long/out.net" "$work/sample-1mode/linux/out.net"; then
  check_clean names && pass "a path of ${#long_windows} characters"
else
  fail names "the long path was not written"
fi
# A name Windows refuses.
run_windows "$d" 'Ωmega.csv' 'a*b.net' comma 1 2 3 1 1 1
expect names 1 "Invalid filename (a*b.net)" && check_clean names && pass "a*b.net is an invalid filename"

# --- Outputs that cannot be replaced -------------------------------------------------------------
d="$work/refused"
mkdir -p "$d"
cp "$sample" "$d/in.csv"
printf 'old network\r\n' >"$d/read-only.net"
chmod a-w "$d/read-only.net"
run_windows "$d" in.csv read-only.net comma 1 2 3 1 1 1
if expect refused 1 "File access denied (read-only.net)" &&
  [ "$(cat "$d/read-only.net")" = $'old network\r' ]; then
  check_clean refused && pass "a read-only output is refused and kept"
fi
chmod u+w "$d/read-only.net"

printf 'old network\r\n' >"$d/held.net"
# The holder says when it holds the file and lets go when its standard input ends: the run is made
# while the file is certainly held, however long wine takes to start. (Its streams are FIFOs opened
# here in the order the holder opens them; a coproc's variables vanish once it has ended.)
mkfifo "$work/holder-in" "$work/holder-out"
wine "$hold_open" "$(win "$d/held.net")" <"$work/holder-in" >"$work/holder-out" 2>/dev/null &
holder=$!
exec 4>"$work/holder-in" 5<"$work/holder-out"
held=""
read -r -t 300 held <&5
if [ "$held" = holding ]; then
  run_windows "$d" in.csv held.net comma 1 2 3 1 1 1 4>&- 5<&-
fi
exec 4>&-
wait "$holder" 2>/dev/null
exec 5<&-
if [ "$held" != holding ]; then
  fail refused "the holder did not open held.net"
elif expect refused 1 "File access denied (held.net)" &&
  [ "$(cat "$d/held.net")" = $'old network\r' ]; then
  check_clean refused && pass "an output held open by another program is refused and kept"
fi

# --- Runs interrupted halfway ------------------------------------------------------------------
# A job started with & ignores SIGINT; env gives the program the default action back, so that wine
# turns the signal into Ctrl+C (a run ended by it exits with 58, STATUS_CONTROL_C_EXIT). Each case
# holds the run at the phase it interrupts, or tells afterwards which phase the signal met.

# Waits until wineserver has closed the files of an ended run: it removes the ones marked for
# deletion as it closes them, a moment after the process is gone. (Bounded, for a file that stays.)
settle() {
  local _
  for _ in $(seq 600); do [ -z "$(leftovers)" ] && return; sleep 0.1; done
}

# interrupted NAME SIGNAL STATUS DIR: the run in DIR, ended by SIGNAL before it put its output in
# place, exited as that signal ends a run and left the old output and no other file.
interrupted() {
  local name=$1 signal=$2 status=$3 dir=$4 want=58
  [ "$signal" = KILL ] && want=137
  settle
  if [ "$status" != "$want" ]; then
    fail "$name" "exit status $status, not $want"
  elif [ "$(ls -A "$dir")" != out.net ]; then
    fail "$name" "files left beside the output: $(ls -A "$dir")"
  elif [ "$(cat "$dir/out.net")" != $'old network\r' ]; then
    fail "$name" "the old output was not kept"
  else
    check_clean "$name" && pass "$name: the old output kept, no temporary file"
  fi
}

# While the table is read: it comes on standard input (named options) through a FIFO, of which the
# first half is written and which is closed only after the signal, so the run cannot be past its
# row pass. The half is written once the run has taken all of it but a pipe's buffer.
fifo="$work/table.fifo"
mkfifo "$fifo"
half=$(($(stat -c %s "$table") / 2))
for signal in INT KILL; do
  name="SIG$signal while the table is read"
  d="$work/killed-reading-$signal"
  mkdir -p "$d"
  printf 'old network\r\n' >"$d/out.net"
  exec 3<>"$fifo"
  (cd "$d" && exec env --default-signal=INT wine "$windows_exe" - -o out.net -d tab -w 3 \
    --empty keep <"$fifo" >/dev/null 2>&1 3>&-) &
  runner=$!
  head -c "$half" "$table" >&3 &
  writer=$!
  ended=""
  wait -n -p ended "$writer" "$runner"
  if [ "$ended" = "$runner" ]; then
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    exec 3>&-
    fail "$name" "the run ended before it had read half the table"
    continue
  fi
  kill -s "$signal" "$runner"
  wait "$runner" 2>/dev/null
  status=$?
  exec 3>&-
  interrupted "$name" "$signal" "$status" "$d"
done

# While the network is written: the signal goes the moment the temporary output beside the output
# is first written to (signal_on_create.py). Whether it came before the output was put in place shows
# afterwards: the old output kept, or the new one in place. A run that put it in place first is
# tried again with a table three times as large, three tries in all.
for signal in INT KILL; do
  name="SIG$signal while the network is written"
  d="$work/killed-writing-$signal"
  input=$table
  reference="$work/generated-1mode/linux/out.net"
  rows=1000000
  for try in 1 2 3; do
    rm -rf "$d"
    mkdir -p "$d"
    printf 'old network\r\n' >"$d/out.net"
    read -r status made < <(cd "$d" && python3 "$top/tests/windows/signal_on_create.py" "$d" \
      .out.net.tabulink- "$signal" env --default-signal=INT wine "$windows_exe" "$(win "$input")" \
      out.net tab 1 2 3 1 1 1)
    settle
    if [ "$made" != made ]; then
      fail "$name" "the run never made its temporary output (exit status $status)"
      break
    elif [ "$(cat "$d/out.net")" = $'old network\r' ]; then
      echo "     $name: the signal came while the network was written ($rows rows, try $try)"
      interrupted "$name" "$signal" "$status" "$d"
      break
    elif ! cmp -s "$d/out.net" "$reference"; then
      fail "$name" "the output is neither the old nor the new network (exit status $status)"
      break
    elif [ "$(ls -A "$d")" != out.net ] || [ -n "$(leftovers)" ]; then
      fail "$name" "files left after the output was put in place: $(ls -A "$d") $(leftovers)"
      break
    elif [ "$try" = 3 ]; then
      fail "$name" "each run put its output in place before the signal came (up to $rows rows)"
      break
    fi
    echo "     $name: the output was in place before the signal came ($rows rows); again, larger"
    rows=$((rows * 3))
    input="$work/larger.txt"
    reference="$work/larger.net"
    generate "$rows" "$input"
    "$linux_exe" "$input" "$reference" tab 1 2 3 1 1 1
  done
done
rm -f "$work/larger.txt" "$work/larger.net"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
