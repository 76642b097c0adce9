#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every build, test and runtime dependency on Debian 12. Quick when all is there already.
set -euo pipefail
pkgs=(cmake g++ make pkg-config qtbase5-dev libqt5serialport5-dev libqwt-qt5-dev libqt5svg5-dev
  libudev-dev xvfb xauth fonts-noto-cjk qttranslations5-l10n python3 qtwebengine5-dev libjs-leaflet libsodium-dev libfftw3-dev libssl-dev
  qttools5-dev qttools5-dev-tools help2man gpsbabel ser2net gpsd gpsd-clients openssl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
