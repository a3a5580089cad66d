#!/usr/bin/env bash
# Builds the project (installing only what scripts/setup.sh installs) and runs the side-by-side benchmarks under
# Xvfb with their own session bus, page server and proxies on loopback. Prints the tables and keeps the latest in
# bench/README.md. Extra arguments go to the harness (--runs N, --only launch|burn|launcher).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
  build/bench/bench_harness --bin build/bench --readme bench/README.md "$@"
