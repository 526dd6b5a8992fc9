#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of Tabulink as a packager would: a Release build in build-package/
# without tests, with Debian's compiler and linker flags (dpkg-buildflags, hardening included),
# installed under /usr, compressed man page and changelog, stripped; then cpack -G DEB writes
# build-package/tabulink_VERSION_ARCH.deb. JOBS=N limits the build to N parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-package"
jobs=${JOBS:-$(nproc)}
"$top/tools/install-packages.sh" build package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTABULINK_BUILD_TESTS=OFF -DTABULINK_BUILD_BENCH=OFF -DTABULINK_COMPRESS_DOCS=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --parallel "$jobs"
rm -f "$build"/tabulink_*.deb
# Files and folders in the package get their modes from the install, which follows the umask.
(cd "$build" && umask 022 && cpack -G DEB >/dev/null)
ls "$build"/tabulink_*.deb
