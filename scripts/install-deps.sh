#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the end-to-end
# runs need. Does nothing when they are all present.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qtbase5-dev libqt5svg5-dev libqscintilla2-qt5-dev
      libgtest-dev libgmock-dev
      xvfb xauth xdotool imagemagick x11-utils
      fonts-liberation fonts-dejavu-core
      zlib1g-dev libpcre2-dev libssl-dev dbview libdbd-xbase-perl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
