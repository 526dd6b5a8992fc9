#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND on an X server of its own (Xvfb, on a display the server picks itself, so that
# servers started at the same moment by parallel tests never share one), optionally with a window
# manager (Openbox) as on a desktop, and ends them afterwards. Exit status: the command's.
#   with_x_server.sh [--window-manager] COMMAND [ARG...]
set -u
with_wm=
if [ "${1:-}" = --window-manager ]; then with_wm=1; shift; fi
work=$(mktemp -d)
xvfb=
wm=
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The server writes its display number once it accepts clients. -noreset: by default it resets
# when its last client leaves, refusing connections meanwhile, so a program started just after a
# check of the server (xwininfo) disconnected could fail to connect.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb=$!
# Generous bounds for a loaded machine: each step usually takes well under a second.
for _ in $(seq 1200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY

if [ -n "$with_wm" ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  # The window manager is running once it has named its check window on the root.
  for _ in $(seq 1200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log"; echo "openbox did not start"; exit 1; }
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "openbox did not take the screen"; exit 1; }
fi

QT_QPA_PLATFORM=xcb "$@"
