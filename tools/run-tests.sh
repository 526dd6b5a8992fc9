#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Tabulink with its tests, and runs every test; then builds the
# Debian package and checks it, and cross-builds the Windows program and tests it under wine; the
# browser page is built and tested in headless chromium as well. JOBS=N limits builds and tests to
# N parallel jobs (default: the number of cores). Each part starts with a line "== HH:MM:SS part"
# (UTC), so that a log shows where the time goes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
part() { echo "== $(date -u +%H:%M:%S) $*"; }
part "packages"
"$top/tools/install-packages.sh" build package test
jobs=${JOBS:-$(nproc)}

part "normal build and its tests"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DTABULINK_WERROR=ON \
  -DTABULINK_BUILD_TESTS=ON
cmake --build "$top/build" --parallel "$jobs"
ctest --test-dir "$top/build" --output-on-failure --parallel "$jobs"

# The browser page: the engine built for WebAssembly with emscripten (tools/build-web.sh), and the
# page driven in headless chromium against the command line just built (tests/web).
part "browser page"
JOBS=$jobs "$top/tools/build-web.sh"
/usr/bin/python3 "$top/tests/web/run-web-tests.py" --page "$top/build-web/index.html" \
  --zip "$(ls "$top"/build-web/tabulink-*-web.zip)" --program "$top/build/app/tabulink"

# The engine and command-line tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report ends the test that met it with a failure) and with the
# byte scans on their plain path (the normal build tested the SIMD one), and the
# libFuzzer targets, each run briefly from its seed corpus. Tests that preload the fault shim into
# the program cannot run under a sanitizer runtime and ran above.
part "sanitizer build, its tests and the fuzz targets"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABULINK_BUILD_UI=OFF -DTABULINK_WERROR=ON -DTABULINK_SANITIZE="address;undefined" \
  -DTABULINK_SCALAR_SCANS=ON
cmake --build "$top/build-sanitize" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel "$jobs" --label-exclude preload

# The Debian package, built as a packager would (tools/make-package.sh), and checked: its control
# data and contents, lintian, and an install into a scratch root.
part "Debian package"
JOBS=$jobs "$top/tools/make-package.sh"
"$top/tools/check-package.sh" "$top"/build-package/tabulink_*.deb

# The Windows program: cross-built with MinGW-w64, its engine tests and end-to-end cases run under
# wine against the Linux build (tools/test-windows.sh; about two minutes on two cores).
part "Windows build and its tests under wine"
JOBS=$jobs "$top/tools/test-windows.sh"
part "done"
