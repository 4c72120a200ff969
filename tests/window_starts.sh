#!/usr/bin/env bash
# Starts the real window many times in a row under a virtual X server: every
# start must reach a shown window and end cleanly. A termination signal
# reaches the window as its close box, so the program ends with 0.
set -uo pipefail
orlesk="$1"; model="$2"; starts="${3:-50}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 "$starts"); do
  "$orlesk" --screen 640x480 "$model" 2>"$work/err" &
  pid=$!
  shown=""
  for _ in $(seq 1 200); do  # up to 10 s
    if xdotool search --onlyvisible --pid "$pid" --name 'Orlesk SSE2' >/dev/null 2>&1; then
      shown=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$shown" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid"
    echo "start $i of $starts showed no window (exit code $?):"
    cat "$work/err"
    exit 1
  fi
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
