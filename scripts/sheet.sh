#!/usr/bin/env bash
# Remakes docs/sheet.png, the README's picture of all the modes, from the
# shipped cube. The times under the tiles are this machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target orlesk
build/orlesk --sheet docs/sheet.png --seed 1 samples/cube.3ds
size="$(stat -c %s docs/sheet.png)"
echo "Wrote docs/sheet.png ($size bytes)"
if [ "$size" -ge 300000 ]; then
  echo "docs/sheet.png is 300 KB or more: too big for the README" >&2
  exit 1
fi
