#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and scenario tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a bounded time, then the whole
# suite (unit, scenario and desktop tests) of the normal build, then the desktop tests of each desktop
# (x11, x11 with picom, GNOME, KDE, sway, weston), whose CTest summary ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

echo "== sanitizers: unit and scenario tests under ASan + UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPANION_SANITIZE=ON -DCOMPANION_QT=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900

# FUZZ_SECONDS per target, the targets side by side; scripts/fuzz-long.sh runs them longer and reports
# the coverage their corpora reach.
echo "== fuzzing: every reader of outside bytes, for a bounded time each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPANION_FUZZ=ON \
  -DCOMPANION_QT=OFF -DFUZZ_SECONDS="${FUZZ_SECONDS:-30}" >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_ini fuzz_picture fuzz_markup
ctest --test-dir build-fuzz --output-on-failure --parallel "$jobs" -R '^fuzz_'

echo "== the whole suite"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
# The desktops (GNOME, KDE, sway, weston, each a compositor drawing in software) run on their own
# afterwards: beside the rest of the suite their load makes the plain X11 tests' waits run out.
status=0
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600 -LE session || status=1
echo "== what a user sees on each desktop"
ctest --test-dir build --output-on-failure --parallel 6 --timeout 600 -L session || status=1
exit "$status"
