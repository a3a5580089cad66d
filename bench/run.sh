#!/usr/bin/env bash
# Builds the project (installing only what scripts/setup.sh installs) and runs the side-by-side benchmarks under
# Xvfb with their own session bus, page server and proxies on loopback. Prints the tables and keeps the latest in
# bench/README.md. Extra arguments go to the harness (--runs N, --only launch|burn|launcher); --only relay runs
# bench_relay alone (no display needed) and prints its tables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--only" ] && [ "${2:-}" = "relay" ]; then exec build/bench/bench_relay; fi
exec bash scripts/display-session.sh \
  build/bench/bench_harness --bin build/bench --readme bench/README.md "$@"
