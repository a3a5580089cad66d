#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (quick when all is there), then configures and builds:
# the targets given (bash scripts/setup.sh tamberlyne ...), or everything, tests and benchmarks too.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libgtkmm-4.0-dev libsigc++-3.0-dev libwebkitgtk-6.0-dev
  libcurl4-openssl-dev libssl-dev openssl libsecret-1-dev libasio-dev
  nlohmann-json3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 tinyproxy fonts-dejavu-core
  adwaita-icon-theme librsvg2-common
  libxtst-dev libx11-dev x11-utils
  clang libclang-rt-14-dev
  python3 python3-pyatspi at-spi2-core gnome-keyring
)

bash scripts/install-packages.sh "${packages[@]}"

# tinyproxy is only used by the tests, started per test on loopback; keep the system service from holding port 8888.
if command -v systemctl >/dev/null 2>&1; then systemctl disable --now tinyproxy >/dev/null 2>&1 || true; fi

build_type="${TAMBERLYNE_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build build -j"${TAMBERLYNE_JOBS:-$(nproc)}" "${targets[@]}"
