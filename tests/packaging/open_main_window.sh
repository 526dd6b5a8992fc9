#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run inside an X server (xvfb-run): starts COMMAND as a desktop entry would, waits up to 10 s for
# the main window, prints the sizes of the icon the window carries and ends the program.
#   open_main_window.sh COMMAND
set -u
title='Tabulink: Create Pajek Files from Text Files'
# On a loaded machine the server may not answer yet when xvfb-run starts this script.
for _ in $(seq 100); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
$1 &
program=$!
for _ in $(seq 100); do
  if xwininfo -root -tree | grep -qF "\"$title\""; then
    xprop -name "$title" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'
    kill "$program"
    exit 0
  fi
  kill -0 "$program" 2>/dev/null || { echo "the program ended without a window"; exit 1; }
  sleep 0.1
done
echo "no main window after 10 s"
kill "$program"
exit 1
