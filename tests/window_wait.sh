# Sourced by the window tests. show_window PID TRIES: waits up to TRIES × 50 ms
# for the visible window of PID. If none shows, it stops PID, prints how it
# ended and what it wrote to $work/err, and fails.
show_window() {
  local pid="$1" tries="$2"
  for _ in $(seq 1 "$tries"); do
    if xdotool search --onlyvisible --pid "$pid" --name 'Orlesk SSE2' >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "no window showed (exit code $?):"
  cat "$work/err"
  return 1
}
