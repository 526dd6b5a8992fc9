#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run inside an X server (tests/support/with_x_server.sh): starts COMMAND as a desktop entry
# would, once the server answers, waits for the main window while the program runs, prints the
# sizes of the icon the window carries and ends the program.
#   open_main_window.sh COMMAND
# Each wait ends as soon as what it waits for happens; its bound of two minutes only ends a hang
# (a first start on a fresh, loaded machine may build the font cache first).
set -u
title='Tabulink: Create Pajek Files from Text Files'
# On a loaded machine the server may not answer yet when this script starts.
for _ in $(seq 1200); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
$1 &
program=$!
for _ in $(seq 1200); do
  if xwininfo -root -tree | grep -qF "\"$title\""; then
    xprop -name "$title" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'
    kill "$program"
    exit 0
  fi
  kill -0 "$program" 2>/dev/null || { echo "the program ended without a window"; exit 1; }
  sleep 0.1
done
echo "no main window after two minutes"
kill "$program"
exit 1
