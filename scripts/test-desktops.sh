#!/usr/bin/env bash
# Runs the desktop tests of what a user sees on each desktop, started headless: x11 (Xvfb + openbox),
# x11-picom, gnome, kde, sway and weston, or those named, side by side (about 1.5 min). Builds first
# when needed; prints each desktop's table and keeps the screenshots in build/desktop-shots/NAME/.
#
#   bash scripts/test-desktops.sh [NAME...]
#   PROGRAM=/other/build/bin/desktop-companion bash scripts/test-desktops.sh   # another build's program
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/desktop-companion ] || { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; }
cmake --build build --parallel "$(nproc)" >/dev/null
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(x11 x11-picom gnome kde sway weston)
wl_input=
[ -x build/bin/wl_input ] && wl_input=build/bin/wl_input
# all at once, each on its own display, then each one's table in turn
declare -A pids
for name in "${names[@]}"; do
  shots=build/desktop-shots/$name
  rm -rf "$shots"
  mkdir -p "$shots"
  DESKTOP_SHOTS=$PWD/$shots bash tests/desktop/session_test.sh "$name" "${PROGRAM:-build/bin/desktop-companion}" \
    build/bin/under_window $wl_input >"$shots/log" 2>&1 &
  pids[$name]=$!
done
status=0
for name in "${names[@]}"; do
  shots=build/desktop-shots/$name
  code=0
  wait "${pids[$name]}" || code=$?
  case $code in
    0) sed -n '/^== /,$p' "$shots/log" ;;
    77) grep '^SKIP' "$shots/log" ;;
    *) status=1; sed -n '/^== /,$p' "$shots/log" | grep . || tail -n 5 "$shots/log"; echo "(log and screenshots in $shots)" ;;
  esac
done
exit "$status"
