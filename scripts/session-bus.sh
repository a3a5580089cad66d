#!/usr/bin/env bash
# Runs a command in a session bus of its own with a runtime folder of its own. The accessibility bus that the
# session starts puts its socket in the runtime folder (or in ~/.cache when none is set): without a folder per
# session, two sessions on one machine, or one session and the remains of the one before it, take each other's
# accessibility socket, and a program then registers where its test does not look.
set -euo pipefail
runtime="$(mktemp -d "${TMPDIR:-/tmp}/tb-session.XXXXXX")"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$@"
