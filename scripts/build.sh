#!/usr/bin/env bash
# Configures and builds orlesk into build/ (extra arguments go to cmake).
# This is the optimised build that users run and that the benchmark
# measures; the tests build and pass in it as well.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j "$(nproc)"
