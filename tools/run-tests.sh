#!/usr/bin/env bash
# Installs what is missing, builds Tabulink with its tests, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-packages.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DTABULINK_WERROR=ON
cmake --build "$top/build" --parallel "$jobs"
ctest --test-dir "$top/build" --output-on-failure --parallel "$jobs"
