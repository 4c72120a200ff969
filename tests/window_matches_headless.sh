#!/usr/bin/env bash
# Starts the real window under a virtual X server, stops the rotation with a
# key press, captures the window, and checks that its view region equals the
# headless runner's picture at one of the 256 angles the rotation can stop at.
set -euo pipefail
orlesk="$1"; matcher="$2"; model="$3"
work="$(mktemp -d)"
trap 'if [ "${pid:-0}" -gt 0 ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C

# Headless: one screenshot for every angle (F11 stops, F11 starts for one frame).
{
  echo "key F11"
  for a in $(seq 1 256); do
    echo "screenshot h$a.png"
    echo "key F11"
    echo "key F11"
  done
} > all-angles.script
"$orlesk" --headless --screen 640x480 --seed 7 --script all-angles.script "$model"

"$orlesk" --screen 640x480 --seed 7 "$model" 2>window.err &
pid=$!
wid="$(timeout 20 xdotool search --sync --onlyvisible --name 'Orlesk SSE2' | head -n 1)"
sleep 0.5
xdotool windowfocus --sync "$wid" || true
xdotool key F11
sleep 1
import -window "$wid" window.png
sleep 0.3
import -window "$wid" window-later.png
xdotool key Escape
wait "$pid" || { echo "the window ended with $?"; cat window.err; exit 1; }
pid=0
# The view occupies client rows 30 to 409 at 640x480. The key press reached
# the window when the rotation stands still between the two captures.
"$matcher" window-later.png 30 410 window.png
"$matcher" window.png 30 410 h*.png
