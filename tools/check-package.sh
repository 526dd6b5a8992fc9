#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a Debian package of Tabulink as a packager and a user would meet it:
#   tools/check-package.sh build-package/tabulink_VERSION_ARCH.deb
# its control data (dependencies from the shared libraries, description, no maintainer scripts),
# its file list, lintian (no error), apt's view of the dependencies, and an install into a scratch
# root with dpkg --root: the program there converts the sample, its guide link's target exists, the
# man page renders, the desktop entry and the AppStream data validate, the desktop entry's command
# opens the main window under Xvfb, and removal leaves nothing.
# Prints one line per check and "N passed, N failed"; exits 1 when any check failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0 failed=0

check() {
  local name=$1
  shift
  if "$@" >"$scratch/log" 2>&1; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    sed 's/^/    /' "$scratch/log"
    failed=$((failed + 1))
  fi
}

control_fields() {
  local info
  info=$(dpkg-deb --field "$deb") || return 1
  echo "$info"
  for pattern in '^Package: tabulink$' '^Section: science$' '^Maintainer: .+ <.+@.+>$' \
    '^Depends: .*libc6 ' '^Depends: .*libqt6widgets6 ' '^Depends: .*libqt6gui6 ' \
    '^Description: convert delimited text tables into Pajek network files$' '^ \.$'; do
    grep -Eq "$pattern" <<<"$info" || { echo "no line matches $pattern"; return 1; }
  done
}

no_maintainer_scripts() {
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | tee "$scratch/control-files"
  ! grep -Eq '(preinst|postinst|prerm|postrm|triggers)$' "$scratch/control-files"
}

file_list() {
  dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$scratch/files"
  local expected=(
    /usr/bin/tabulink
    /usr/share/applications/org.tabulink.Tabulink.desktop
    /usr/share/metainfo/org.tabulink.Tabulink.metainfo.xml
    /usr/share/man/man1/tabulink.1.gz
    /usr/share/icons/hicolor/scalable/apps/tabulink.svg
    /usr/share/doc/tabulink/copyright
    /usr/share/doc/tabulink/changelog.gz
    /usr/share/doc/tabulink/user-guide.html
    /usr/share/doc/tabulink/README.md
    /usr/share/doc/tabulink/LICENSE
  )
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tabulink.png")
  done
  local status=0
  for f in "${expected[@]}"; do
    grep -qxF "$f" "$scratch/files" || { echo "missing $f"; status=1; }
  done
  # Only the program, its desktop files and its documentation: no test or benchmark programs.
  if grep -Ev '^/usr/(bin/tabulink|share/(applications|metainfo|man/man1|icons/hicolor|doc/tabulink)/)' \
    "$scratch/files"; then
    echo "unexpected files above"
    status=1
  fi
  return $status
}

lintian_errors() {
  lintian --fail-on error --display-info "$deb"
}

apt_resolves_dependencies() {
  apt-get install --simulate --no-install-recommends "$deb"
}

root="$scratch/root"
install_into_scratch_root() {
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status"
  # The scratch root has none of the libraries in its dpkg database; the program uses the host's.
  dpkg --root="$root" --force-depends --log=/dev/null --install "$deb"
}

installed_program_converts_the_sample() {
  "$root/usr/bin/tabulink" "$top/examples/coauthors.csv" "$scratch/sample.net" comma 1 2 3 1 1 1
  head -1 "$scratch/sample.net" | grep -q '^\*Vertices [0-9]'
  "$root/usr/bin/tabulink" --version | grep -qx "Tabulink $(dpkg-deb --field "$deb" Version)"
}

guide_link_target_exists() {
  # The Info window's link, resolved from the program's folder.
  test -f "$root/usr/bin/../share/doc/tabulink/user-guide.html"
  local image
  for image in $(grep -o 'src="[^"]*"' "$root/usr/share/doc/tabulink/user-guide.html" |
    sed 's/^src="//; s/"$//'); do
    test -f "$root/usr/share/doc/tabulink/$image" || { echo "missing $image"; return 1; }
  done
}

man_page_renders_without_warnings() {
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/tabulink.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  MANWIDTH=80 man -l "$root/usr/share/man/man1/tabulink.1.gz" | grep -q 'tabulink INPUT OUTPUT'
}

desktop_entry_validates() {
  desktop-file-validate "$root/usr/share/applications/org.tabulink.Tabulink.desktop"
}

metainfo_validates() {
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.tabulink.Tabulink.metainfo.xml"
}

desktop_entry_opens_the_window() {
  local command
  command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.tabulink.Tabulink.desktop")
  PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb \
    "$top/tests/support/with_x_server.sh" "$top/tests/packaging/open_main_window.sh" "$command" |
      tee "$scratch/icon"
  grep -q 'Icon (48 x 48)' "$scratch/icon"
}

removal_leaves_nothing() {
  dpkg --root="$root" --log=/dev/null --remove tabulink
  ! find "$root/usr" -mindepth 1 2>/dev/null | grep .
}

check control_fields control_fields
check no_maintainer_scripts no_maintainer_scripts
check file_list file_list
check lintian_errors lintian_errors
check apt_resolves_dependencies apt_resolves_dependencies
check install_into_scratch_root install_into_scratch_root
check installed_program_converts_the_sample installed_program_converts_the_sample
check guide_link_target_exists guide_link_target_exists
check man_page_renders_without_warnings man_page_renders_without_warnings
check desktop_entry_validates desktop_entry_validates
check metainfo_validates metainfo_validates
check desktop_entry_opens_the_window desktop_entry_opens_the_window
check removal_leaves_nothing removal_leaves_nothing
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
