#!/usr/bin/env bash
# Renders the design catalogue's PNG images from their SVG sources (needs rsvg-convert, Debian's librsvg2-bin).
# Each image is drawn at twice every size the program shows it, so it stays sharp on scale-1 and scale-2 screens;
# the sizes must match DesignAssets.cpp. Run by hand after changing an SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/../src/design/resources"
render() {  # NAME DISPLAYED_SIZE
  rsvg-convert --width $(($2 * 2)) --height $(($2 * 2)) --keep-aspect-ratio "$1.svg" -o "$1-$(($2 * 2)).png"
}
render ic_logo 38    # the launcher's logo mark
render ic_logo 128   # the About panel
render ic_search 16  # the launcher's address field
