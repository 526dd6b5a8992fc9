#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Tabulink for 64-bit Windows (the command line; no windows) into build-windows/ with
# MinGW-w64, statically linked, with the engine tests, and packs
# build-windows/tabulink-VERSION-windows-x86_64.zip: tabulink.exe, README.md, LICENSE, the user
# guide and the browser page as tabulink.html (tools/build-web.sh). Installs what is missing first.
# JOBS=N limits the build to N parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$top/tools/install-packages.sh" build windows
build="$top/build-windows"

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTABULINK_BUILD_UI=OFF -DTABULINK_BUILD_BENCH=OFF \
  -DTABULINK_BUILD_TESTS=ON -DTABULINK_WERROR=ON
cmake --build "$build" --parallel "$jobs"
JOBS=$jobs "$top/tools/build-web.sh"

version=$(sed -n 's/^project(Tabulink VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name="tabulink-$version-windows-x86_64"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/images"
cp "$build/app/tabulink.exe" "$top/README.md" "$top/LICENSE" "$top/docs/user-guide.html" "$stage/"
cp "$top"/docs/images/*.png "$stage/images/"
cp "$top/build-web/index.html" "$stage/tabulink.html"
# For Windows users: what to do after unzipping (with Windows line ends, for Notepad), and the
# sample table that its first command converts.
sed 's/$/\r/' "$top/packaging/windows/README-Windows.txt" >"$stage/README-Windows.txt"
cp "$top/examples/coauthors.csv" "$stage/"
rm -f "$build/$name.zip"
# Fixed times and order, so that the same sources pack the same zip.
find "$stage" -exec touch -d @0 {} +
(cd "$build/package" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$build/$name.zip" -@)
echo "Wrote $build/$name.zip"
