#!/usr/bin/env bash
# Installs the Debian 12 packages Pathwick needs to build, run and test.
# Only what is missing is installed, so a machine that has everything costs one dpkg query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev
  qt6-multimedia-dev qt6-webengine-dev
  libtag1-dev libmagick++-dev libmspack-dev libacl1-dev libarchive-dev libarchive-tools
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  libgtest-dev googletest libglib2.0-bin
  fonts-wqy-zenhei qt6-translations-l10n
  desktop-file-utils appstream dbus man-db python3 lintian xdg-utils
  xvfb xdotool xauth openbox x11-utils xclip pcmanfm-qt thunar at-spi2-core gir1.2-atspi-2.0 python3-gi
  tango-icon-theme
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
