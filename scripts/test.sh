#!/usr/bin/env bash
# Installs the dependencies, builds Quillet and runs the whole test suite
# against the embedded engine and a private Firebird server on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
# Tests need no optimised code and no benchmarks: the quicker build.
scripts/build.sh -DCMAKE_BUILD_TYPE=Debug -DQUILLET_BENCH=OFF

work=$(mktemp -d /tmp/quillet-test.XXXXXX)
export QUILLET_FB_PASSWORD="qt$(date +%s%N | sha256sum | cut -c1-12)"
trap '"$root/scripts/fbserver.sh" stop "$work/fb"; rm -rf "$work"' EXIT
read -r port pid < <(scripts/fbserver.sh start "$work/fb" "$QUILLET_FB_PASSWORD")
export QUILLET_FB_HOST=127.0.0.1 QUILLET_FB_PORT=$port QUILLET_FB_USER=SYSDBA
export QUILLET_REQUIRE_SERVER=1   # tests that need the server fail rather than skip
export QUILLET_FB_SERVER_DIR="$work/fb"   # lets the loss test stop and restart the server
export QUILLET_FB_DATA="$work/fb/data"    # server-side database folder, owned by this user
export FIREBIRD_LOCK="$work/embedded-lock"
# Every endpoint the program can contact points at this machine, and any
# connection elsewhere stops the test that tried it.
export QUILLET_INSTALL_SETTINGS="$root/tests/loopback-install.ini" QUILLET_LOOPBACK_ONLY=1
mkdir -p "$FIREBIRD_LOCK"
(cd build && ctest --output-on-failure -j"$(nproc)" "$@")
# The Debian package: built, unpacked into a temporary root, started from there.
scripts/package-check.sh build
