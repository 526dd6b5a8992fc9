# SPDX-License-Identifier: MIT
# What the benchmark scripts share; sourced by them after they have set `top` (the project folder).

# Builds the given targets, Release without the windows, into build-bench/ and sets `build`.
bench_build() {
  build="$top/build-bench"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTABULINK_BUILD_UI=OFF \
    -DTABULINK_BUILD_TESTS=OFF -DTABULINK_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target "$@" >/dev/null
}

# Sets `data` to the folder for the tables: `keep` when it is set (made if missing, left in place),
# else a temporary folder named after NAME that is removed when the script ends.
bench_data() {
  if [ -n "${keep:-}" ]; then
    data=$keep
    mkdir -p "$data"
  else
    data=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$data"' EXIT
  fi
}

# Runs a command once; prints "microseconds peak_kilobytes". The command's output goes nowhere.
measure_once() {
  local start end rss
  start=$(date +%s%N)
  rss=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $rss"
}
