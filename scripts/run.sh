#!/usr/bin/env bash
# Installs the dependencies, builds Quillet and starts it. Plain database
# paths open through the embedded engine, so no server is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The embedded engine keeps its lock files here (the system folder is the server's).
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${XDG_RUNTIME_DIR:-/tmp}/quillet-fb-lock-$(id -u)}"
mkdir -p "$FIREBIRD_LOCK"
exec build/bin/quillet "$@"
