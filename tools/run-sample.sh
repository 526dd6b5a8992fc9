#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and running Tabulink needs, builds the program and converts the sample
# table in examples/. JOBS=N limits the build to N parallel jobs (default: the number of cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$top/tools/install-packages.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DTABULINK_BUILD_TESTS=OFF
cmake --build "$top/build" --parallel "$jobs" --target tabulink tabulink_guide_in_build_tree
out="$top/build/coauthors.net"
"$top/build/app/tabulink" "$top/examples/coauthors.csv" -o "$out" -w papers
echo "Wrote $out:"
cat "$out"
