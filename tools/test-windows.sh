#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows program and its zip (tools/build-windows.sh) and tests it under wine: the
# engine's GoogleTest suite, the command-line cases of tests/cli run against tabulink.exe, and the
# end-to-end cases of tests/windows/run-wine-tests.sh against a Linux build of the command line
# (build-windows/linux/). JOBS=N limits the builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build="$top/build-windows"
"$top/tools/build-windows.sh"

cmake -S "$top" -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DTABULINK_BUILD_UI=OFF \
  -DTABULINK_BUILD_TESTS=ON -DTABULINK_BUILD_BENCH=OFF -DTABULINK_WERROR=ON >/dev/null
cmake --build "$build/linux" --parallel "$jobs" --target tabulink cli_tests

# A wine of its own, made fresh. wineserver -p keeps one server for all the runs; the first program
# starts with every stream on /dev/null, since a server started by a later one would inherit its
# pipes and keep them open. Wine keeps its socket under $TMPDIR, which is left as it is.
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

echo "== engine tests under wine"
wine "$build/tests/engine/engine_tests.exe" </dev/null
echo "== command-line cases (tests/cli) against tabulink.exe under wine"
TABULINK_TEST_RUNNER=wine TABULINK_TEST_PROGRAM="$build/app/tabulink.exe" \
  "$build/linux/tests/cli/cli_tests" </dev/null
echo "== end-to-end cases under wine"
"$top/tests/windows/run-wine-tests.sh" "$build/linux/app/tabulink" "$build"
