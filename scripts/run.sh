#!/usr/bin/env bash
# Sets up, builds and runs orlesk on a model (default: the shipped cube).
# Only the program is built, not the tests. Without a display it renders the
# model headless and writes build/orlesk-sample.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target orlesk
model="${1:-samples/cube.3ds}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/orlesk "$model"
fi
echo "No display: rendering $model headless into build/orlesk-sample.png" >&2
# Zoomed out first (F4 three times): at the start-up zoom a fitted model
# spans the whole view height and its turning corners are cut off.
build/orlesk --headless --screen 1024x768 --script - "$model" <<'SCRIPT'
key F4
key F4
key F4
key Space
frames 40
key Space
frames 40
screenshot build/orlesk-sample.png
SCRIPT
echo "Wrote $PWD/build/orlesk-sample.png"
