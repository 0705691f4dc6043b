#!/usr/bin/env bash
# Installs every package Quillet needs to build, run and test (Debian 12).
set -euo pipefail
pkgs=(cmake g++ make qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libcurl4-openssl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
      python3 python3-aiosmtpd python3-pyftpdlib fonts-dejavu-core openssl samba-common-bin
      hyperfine qt6-translations-l10n libssl-dev desktop-file-utils dpkg-dev
      xvfb openbox)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
