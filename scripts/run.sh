#!/usr/bin/env bash
# Installs the dependencies, builds Quillet and starts it. Plain database
# paths open through the embedded engine, so no server is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/quillet "$@"
