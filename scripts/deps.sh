#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and those named as arguments, when any is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libcurl4-openssl-dev libssl-dev libpng-dev libgtest-dev
          libgmock-dev libbenchmark-dev python3-pyftpdlib dbus xvfb openssl
          # a font for every text the windows show: the uninstaller's labels are Chinese
          fonts-wqy-microhei "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
