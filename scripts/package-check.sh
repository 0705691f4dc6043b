#!/usr/bin/env bash
# Builds the Debian package from ./build, checks its desktop entry and
# dependencies, unpacks it into a temporary root and runs the installed
# programs from there: quillet-cli --help and an offscreen start of quillet.
# Usage: scripts/package-check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d /tmp/quillet-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quillet_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' > "$work/depends"
for dep in libfbclient2 firebird3.0-server-core libqt6widgets6 libqscintilla2-qt6-15 libcurl4 libssl3; do
  grep -q "^$dep\b" "$work/depends" || { echo "missing dependency: $dep" >&2; exit 1; }
done
# apt would install it here: every dependency resolves, versions included.
apt-get install --simulate "$deb" > "$work/simulate" 2>&1 ||
  { cat "$work/simulate" >&2; echo "the package does not install here" >&2; exit 1; }
grep -q "^Inst quillet " "$work/simulate"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quillet.desktop"
for size in 16 22 24 32 48 64 128 256; do
  test -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/quillet.png"
done
for f in install.ini Images/Trabalhando.png help/limitacaoorvan.html; do
  test -f "$root/usr/share/quillet/$f" || { echo "missing /usr/share/quillet/$f" >&2; exit 1; }
done

"$root/usr/bin/quillet-cli" --help >/dev/null

# The program starts offscreen from the unpacked root, with a home of its
# own, finds its files under share/quillet/ and writes its start entry.
home="$work/home"
mkdir -p "$home"
set +e
HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
  QUILLET_INSTALL_SETTINGS="$(pwd)/tests/loopback-install.ini" QUILLET_LOOPBACK_ONLY=1 \
  timeout 15 "$root/usr/bin/quillet"
status=$?
set -e
if [ "$status" -ne 124 ]; then
  echo "quillet ended with status $status instead of running" >&2
  exit 1
fi
grep -q -- "-OK=" "$home/Documents/Orvan/Apps/Quillet/Log.log"
echo "package check passed"
