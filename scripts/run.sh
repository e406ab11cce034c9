#!/usr/bin/env bash
# Installs what is missing, builds the companion and starts it with the demo character.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel
exec build/bin/desktop-companion
