#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb, 1920x1080, 24-bit) inside a session bus of its own.
# -noreset: by default Xvfb resets when its last client leaves, and drops a client that connects during the reset
# ("cannot open display"); between two tests, one program ending as the next starts is exactly that moment.
set -euo pipefail
exec bash "$(dirname "$0")/session-bus.sh" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
