#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders packaging/icons/tabulink.svg into the PNG sizes of the hicolor theme, which are committed
# beside it (so that building needs no SVG renderer). Run after changing the SVG; needs
# rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
icons="$top/packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/tabulink.svg" \
    -o "$icons/hicolor/${size}x${size}/apps/tabulink.png"
done
