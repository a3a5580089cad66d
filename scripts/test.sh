#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test: headless first, then the display tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cd build
jobs="$(nproc)"
status=0
ctest --output-on-failure -j"$jobs" --timeout 300 -LE 'gtk|e2e' || status=$?

if ctest -N -L 'gtk|e2e' | grep -q 'Total Tests: [1-9]'; then
  # One X server and one session bus for the display tests; web views need both.
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure -j"$(( jobs > 4 ? 4 : jobs ))" --timeout 600 -L 'gtk|e2e' || status=$?
fi
exit "$status"
