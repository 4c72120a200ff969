#!/usr/bin/env bash
# Sets up, builds and runs orlesk on a model (default: the shipped cube).
# Without a display it renders the model headless and writes orlesk-sample.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
model="${1:-samples/cube.3ds}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/orlesk "$model"
fi
echo "No display: rendering $model headless into orlesk-sample.png" >&2
build/orlesk --headless --screen 1024x768 --script - "$model" <<'SCRIPT'
key Space
frames 40
key Space
frames 40
screenshot orlesk-sample.png
SCRIPT
echo "Wrote orlesk-sample.png"
