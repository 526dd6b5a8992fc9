#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND on an X server of its own (Xvfb, on a free display) with a window manager
# (Openbox), as on a desktop, and ends both afterwards. Exit status: the command's.
#   with_window_manager.sh COMMAND [ARG...]
exec "$(dirname "$0")/../support/with_x_server.sh" --window-manager "$@"
