#!/usr/bin/env bash
# Under a virtual X server started with -maxclients 64: while idle clients
# fill every slot the server refuses the window's connection; once they go,
# within half a second, the window must still start.
set -uo pipefail
. "$(dirname "$0")/window_wait.sh"
orlesk="$1"; model="$2"
work="$(mktemp -d)"
holders=()
trap 'kill "${holders[@]}" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 70); do
  xdotool search --sync --name 'no window has this name' >/dev/null 2>&1 &
  holders+=($!)
done
sleep 1.5
if xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "the server still takes connections: the test cannot fill it"
  exit 1
fi
"$orlesk" --screen 640x480 "$model" 2>"$work/err" &
pid=$!
sleep 0.4
kill "${holders[@]}" 2>/dev/null
wait "${holders[@]}" 2>/dev/null
show_window "$pid" 100 || { echo "after a refused connection"; exit 1; }
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "the window ended with $code"; cat "$work/err"; exit 1; }
echo "the window started after its first connections were refused"
