#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the companion needs.
# Idempotent: installs only what is missing, and updates the package lists at most once.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libxcb-xfixes0-dev
  libgif-dev libpng-dev zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb openbox xdotool wmctrl x11-utils x11-apps imagemagick
  fonts-wqy-microhei fonts-dejavu-core
  xdg-utils oneko procps xtrace
  # the desktops the desktop tests start headless, and what drives them
  picom xwayland gnome-shell kwin-wayland kwin-style-breeze sway swaybg grim wtype weston
  dbus-daemon libglib2.0-bin x11-xserver-utils python3 python3-pil python3-dbus qt6-wayland
  libwayland-dev libwayland-bin plasma-wayland-protocols
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
