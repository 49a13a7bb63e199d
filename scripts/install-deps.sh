#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs; quick when they are already there.
# Usage: install-deps.sh build|run|test
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libcurl4-openssl-dev libssl-dev libsodium-dev
  nlohmann-json3-dev libasio-dev libidn2-dev libicu-dev libbrotli-dev brotli libpng-dev libzip-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev libkeybinder-3.0-dev libx11-dev libxi-dev
  libsecret-1-dev libgl1-mesa-dri python3 xdg-utils
  desktop-file-utils)
test_packages=(libgtest-dev libgmock-dev xvfb xauth dbus gnome-keyring gcr dunst
  haskell-status-notifier-item-utils xdotool x11-utils xcompmgr openbox imagemagick minisign openssl
  clang-19 chromium
  libclang-rt-19-dev iproute2 util-linux)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
  wanted+=("${test_packages[@]}")
  # Node.js may come from elsewhere (with its own npm); take Debian's only when it is absent.
  command -v node >/dev/null || wanted+=(nodejs)
  command -v npm >/dev/null || wanted+=(npm)
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
