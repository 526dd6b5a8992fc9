#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the browser page: the engine compiled to WebAssembly with Debian's emscripten into
# build-wasm/, and the page put together into build-web/index.html, one file holding the page, its
# style and script and the engine (so that it works from any static server and opened from a
# folder alike); then packs build-web/tabulink-VERSION-web.zip. Installs what is missing first.
# JOBS=N limits the build to N parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$top/tools/install-packages.sh" build web
# Debian's emscripten runs its JavaScript optimiser with the node on PATH, which finds the
# optimiser's modules only here.
export NODE_PATH=/usr/share/nodejs
wasm="$top/build-wasm"
out="$top/build-web"

emcmake cmake -S "$top" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DTABULINK_BUILD_UI=OFF \
  -DTABULINK_BUILD_TESTS=OFF -DTABULINK_BUILD_BENCH=OFF -DTABULINK_WERROR=ON >/dev/null
cmake --build "$wasm" --parallel "$jobs" --target tabulink

version=$(sed -n 's/^project(Tabulink VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
rm -rf "$out"
mkdir -p "$out"
python3 "$top/web/assemble.py" "$top/web" "$wasm/app/tabulink.js" "$out/index.html"

name="tabulink-$version-web"
stage="$out/package/$name"
mkdir -p "$stage"
cp "$out/index.html" "$top/LICENSE" "$stage/"
find "$stage" -exec touch -d @0 {} +
(cd "$out/package" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$out/$name.zip" -@)
rm -rf "$out/package"
echo "Wrote $out/index.html and $out/$name.zip"
