#!/usr/bin/env bash
# Installs what is missing, builds the program and its WebKit module (the tests and benchmarks are left to their own
# commands), and starts Tamberlyne.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh tamberlyne tamberlyne_webkit
exec ./build/src/app/tamberlyne "$@"
