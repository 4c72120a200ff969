#!/usr/bin/env bash
# A display server that stops answering once the window is open (stopped
# with SIGSTOP): the program ends within a few seconds, with 1 and a message.
set -uo pipefail
. "$(dirname "$0")/window_wait.sh"
orlesk="$1"; model="$2"
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && { kill -CONT "$server"; kill "$server"; } 2>/dev/null; rm -rf "$work"' EXIT
for n in $(seq 150 250); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$server" 2>/dev/null; server=""
done
[ -n "$server" ] || { echo "no virtual X server could be started"; exit 1; }
"$orlesk" --screen 640x480 "$model" 2>"$work/err" &
pid=$!
show_window "$pid" 100 || exit 1
sleep 0.5
kill -STOP "$server"
start=$(date +%s.%N)
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running 10 seconds after the display stopped answering"
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
code=$?
took=$(awk -v a="$start" -v b="$(date +%s.%N)" "BEGIN { printf \"%.1f\", b - a }")
grep -q "the display stopped answering" "$work/err" || { echo "no message:"; cat "$work/err"; exit 1; }
[ "$code" -eq 1 ] || { echo "ended with $code"; exit 1; }
echo "ended with 1 after $took s: $(cat "$work/err")"
