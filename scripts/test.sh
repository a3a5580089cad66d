#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test: headless first, then the display tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Cheap: a configure without GTK and WebKitGTK, and a look at the compile lines.
bash scripts/check-neutral-build.sh

cd build
jobs="${TAMBERLYNE_JOBS:-$(nproc)}"
status=0
ctest --output-on-failure -j"$jobs" --timeout 300 -LE 'gtk|e2e' || status=$?

# The headless tests (fuzz corpus replays included) once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build of their own; any report fails the run.
cmake -S .. -B ../build-asan -G Ninja -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
if cmake --build ../build-asan -j"$jobs" --target tb_headless_tests; then
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir ../build-asan --output-on-failure -j"$jobs" --timeout 600 -L headless || status=$?
else
  status=1
fi

if ctest -N -L 'gtk|e2e' | grep -q 'Total Tests: [1-9]'; then
  # One X server and one session bus for the display tests; web views need both. The end-to-end tests run one at a
  # time: each starts its own proxies and web processes, and timing-sensitive proxy exchanges need the machine.
  bash ../scripts/display-session.sh bash -c '
    status=0
    ctest --output-on-failure -j"$1" --timeout 600 -L gtk || status=$?
    ctest --output-on-failure -j1 --timeout 600 -L e2e || status=$?
    exit "$status"' _ "$(( jobs > 4 ? 4 : jobs ))" || status=$?
fi
exit "$status"
