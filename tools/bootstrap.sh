#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from Debian packages.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-socket-dev
  libcurl4-openssl-dev libminizip-dev zlib1g-dev libtinyxml2-dev
  libglfw3-dev libglew-dev libgl-dev
  libpng-dev libjpeg-dev libwebp-dev libtiff-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-zenhei
  libxxhash-dev rapidjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lldb
  xvfb xauth libgl1-mesa-dri python3 libsdl2-tests libsdl2-ttf-dev xdotool
  curl nginx-light
  python3-pil imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
