#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One check of what `cmake --install` puts under a prefix, run on a fresh install into a scratch
# prefix:
#   check_install.sh CHECK BUILD_DIR SOURCE_DIR GUIDE_FROM_BINDIR VERSION
# CHECK is one of
#   layout          every file of the install layout is there; icons have the size of their folder
#   guide_link      the user guide (and each picture it shows) is where the program's link leads,
#                   seen from PREFIX/bin and from the build tree's program folder
#   program         the installed program converts the sample exactly as the built one does
#   versions        the program, the man page, the changelog and the AppStream release agree
#   man_page        man renders the installed page without a warning
#   desktop_entry   desktop-file-validate reports no error in the desktop entry
#   metainfo        appstreamcli validate reports no error or warning in the AppStream data
#   desktop_start   the desktop entry's command, run under Xvfb, opens the main window, with the
#                   program's icon
set -euo pipefail
check=$1 build=$2 source=$3 guide_from_bindir=$4 version=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
docs="$prefix/share/doc/tabulink"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case "$check" in
  layout)
    for f in bin/tabulink share/applications/org.tabulink.Tabulink.desktop \
      share/metainfo/org.tabulink.Tabulink.metainfo.xml share/man/man1/tabulink.1 \
      share/icons/hicolor/scalable/apps/tabulink.svg share/doc/tabulink/user-guide.html \
      share/doc/tabulink/README.md share/doc/tabulink/LICENSE share/doc/tabulink/copyright \
      share/doc/tabulink/changelog; do
      [ -f "$prefix/$f" ] || fail "missing $f"
    done
    [ -x "$prefix/bin/tabulink" ] || fail "bin/tabulink is not executable"
    for size in 16 22 24 32 48 64 128 256; do
      icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tabulink.png"
      file "$icon" | grep -q "PNG image data, $size x $size," || fail "$(file "$icon")"
    done
    exec_line=$(grep '^Exec=' "$prefix/share/applications/org.tabulink.Tabulink.desktop")
    [ "$exec_line" = "Exec=tabulink" ] || fail "desktop entry: $exec_line"
    ;;
  guide_link)
    for program_folder in "$prefix/bin" "$build/app"; do
      guide="$program_folder/$guide_from_bindir"
      [ -f "$guide" ] || fail "no user guide at $guide"
      for image in $(grep -o 'src="[^"]*"' "$guide" | sed 's/^src="//; s/"$//'); do
        [ -f "$(dirname "$guide")/$image" ] || fail "the guide's picture $image is not beside $guide"
      done
    done
    ;;
  program)
    "$prefix/bin/tabulink" "$source/examples/coauthors.csv" "$scratch/installed.net" \
      comma 1 2 3 1 1 1
    "$build/app/tabulink" "$source/examples/coauthors.csv" "$scratch/built.net" comma 1 2 3 1 1 1
    cmp "$scratch/installed.net" "$scratch/built.net"
    head -1 "$scratch/installed.net" | grep -q '^\*Vertices [1-9]' || fail "no vertices"
    ;;
  versions)
    [ "$("$prefix/bin/tabulink" --version)" = "Tabulink $version" ] || fail "tabulink --version"
    grep -q "^\.TH TABULINK 1 \"[^\"]*\" \"Tabulink $version\"" "$prefix/share/man/man1/tabulink.1" ||
      fail "man page header: $(head -1 "$prefix/share/man/man1/tabulink.1")"
    head -1 "$docs/changelog" | grep -q "^tabulink ($version) " ||
      fail "changelog: $(head -1 "$docs/changelog")"
    grep -m1 '<release ' "$prefix/share/metainfo/org.tabulink.Tabulink.metainfo.xml" |
      grep -q "version=\"$version\"" || fail "AppStream: the newest release is not $version"
    ;;
  man_page)
    page="$prefix/share/man/man1/tabulink.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man: $warnings"
    MANWIDTH=80 man -l "$page" | grep -q 'tabulink INPUT OUTPUT SEPARATOR' || fail "no synopsis"
    ;;
  desktop_entry)
    desktop-file-validate "$prefix/share/applications/org.tabulink.Tabulink.desktop"
    ;;
  metainfo)
    appstreamcli validate --no-net "$prefix/share/metainfo/org.tabulink.Tabulink.metainfo.xml"
    ;;
  desktop_start)
    command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/org.tabulink.Tabulink.desktop")
    PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=xcb \
      "$(dirname "$0")/../support/with_x_server.sh" "$(dirname "$0")/open_main_window.sh" "$command" \
        >"$scratch/out" 2>&1 ||
      { cat "$scratch/out"; fail "the desktop entry did not open a window"; }
    cat "$scratch/out"
    for size in 16 32 48; do
      grep -q "Icon ($size x $size)" "$scratch/out" || fail "the window has no $size px icon"
    done
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
