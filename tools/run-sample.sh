#!/usr/bin/env bash
# Installs what is missing, builds Tabulink and converts the sample table in examples/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-packages.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" --parallel "$(nproc)" --target tabulink
out="$top/build/coauthors.net"
"$top/build/app/tabulink" "$top/examples/coauthors.csv" "$out" comma 1 2 3 1 1 1
echo "Wrote $out:"
cat "$out"
