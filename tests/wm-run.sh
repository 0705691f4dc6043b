#!/usr/bin/env bash
# Runs a test program on a virtual 1366x768 screen of its own (Xvfb) under a
# small window manager (openbox): for the tests where window frames matter.
set -euo pipefail
work=$(mktemp -d /tmp/quillet-wm.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb takes a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; fi
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -e "$work/wm-ready" ] && break; sleep 0.05; done
if [ ! -e "$work/wm-ready" ]; then echo "openbox did not start:" >&2; cat "$work/wm.log" >&2; exit 1; fi
export QT_QPA_PLATFORM=xcb
"$@"
