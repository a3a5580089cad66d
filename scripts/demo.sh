#!/usr/bin/env bash
# The demo on one machine: real proxies on loopback, a remote configuration with the built-in VPN pool over them,
# the fake premium service, and the program started over them with a throw-away configuration folder. Launch with
# the VPN on and 3 tabs: each tab shows a different proxy; "Burn IP and Reload" shows the next. Everything started
# here stops when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec python3 tools/demo/demo_stack.py --build build "$@"
