#!/usr/bin/env bash
# Starts the real window many times in a row under a virtual X server: every
# start must reach a shown window and end cleanly. A termination signal
# reaches the window as its close box, so the program ends with 0.
set -uo pipefail
. "$(dirname "$0")/window_wait.sh"
orlesk="$1"; model="$2"; starts="${3:-50}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 "$starts"); do
  "$orlesk" --screen 640x480 "$model" 2>"$work/err" &
  pid=$!
  show_window "$pid" 200 || { echo "start $i of $starts"; exit 1; }  # up to 10 s
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "start $i of $starts ended with $code:"
    cat "$work/err"
    exit 1
  fi
done
echo "$starts window starts, all shown and ended with 0"
