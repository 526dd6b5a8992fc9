#!/usr/bin/env bash
# Installs what is missing, builds Tabulink with its tests, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-packages.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DTABULINK_WERROR=ON
cmake --build "$top/build" --parallel "$jobs"
ctest --test-dir "$top/build" --output-on-failure --parallel "$jobs"

# The engine and command-line tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report ends the test that met it with a failure) and with the
# byte scans on their plain path (the normal build tested the SIMD one), and the
# libFuzzer targets, each run briefly from its seed corpus. Tests that preload the fault shim into
# the program cannot run under a sanitizer runtime and ran above.
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABULINK_BUILD_UI=OFF -DTABULINK_WERROR=ON -DTABULINK_SANITIZE="address;undefined" \
  -DTABULINK_SCALAR_SCANS=ON
cmake --build "$top/build-sanitize" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel "$jobs" --label-exclude preload
