#!/usr/bin/env bash
# Soak: drives the real window under a virtual X server for MINUTES (default
# 60) with seeded random keys and mouse (SOAK_SEED, default 1): every key of
# the key help, left and right drags, D and T to their limits, F2 through all
# sources, F8 into a scratch folder, the zoom to both ends. Memory (VmRSS)
# and CPU time are recorded once a second in SOAK_OUT/samples.csv. Fails if
# the program exits, stops answering (no CPU time for more than a second,
# as it draws all the time), or its memory grows more than SOAK_GROWTH_KB
# (default 8192) past the highest level of the first minute (or of the first
# pass through everything, when that takes longer).
set -uo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-60}"
seed="${SOAK_SEED:-1}"
out="${SOAK_OUT:-/tmp/orlesk-soak-$(date +%Y%m%d-%H%M%S)}"
growth="${SOAK_GROWTH_KB:-8192}"
orlesk="$(realpath "${ORLESK:-build/orlesk}")"
model="$(realpath samples/cube.3ds)"
mkdir -p "$out/scratch" "$out/bin"
server="" pid="" sampler=""
cleanup() {
  [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
}
trap cleanup EXIT
for n in $(seq 300 400); do
  { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$server" 2>/dev/null
  server=""
done
[ -n "$server" ] || { echo "soak: no virtual X server could be started"; exit 1; }

# No dialog program on the PATH: X then says so and the run goes on.
(cd "$out/scratch" && PATH="$out/bin" exec "$orlesk" --screen 1024x768 --seed "$seed" "$model" \
  >"$out/stdout" 2>"$out/stderr") &
pid=$!
wid=""
for _ in $(seq 1 200); do
  wid="$(xdotool search --onlyvisible --pid "$pid" --name 'Orlesk SSE2' 2>/dev/null | head -n 1)"
  [ -n "$wid" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$wid" ] || { echo "soak: no window showed"; cat "$out/stderr"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true

# Once a second: seconds, VmRSS in kB, CPU ticks; the longest time without
# CPU progress is watched every 0.1 s.
hz="$(getconf CLK_TCK)"
(
  echo "seconds,rss_kb,cpu_ticks" >"$out/samples.csv"
  begin=$(date +%s.%N) last_ticks=-1 last_change=$(date +%s.%N) next=0
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s.%N)
    stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || break
    ticks=$(awk '{print $12 + $13}' <<<"${stat##*) }")
    if [ "$ticks" != "$last_ticks" ]; then last_ticks=$ticks last_change=$now; fi
    if awk -v a="$last_change" -v b="$now" 'BEGIN { exit !(b - a > 1.0) }'; then
      echo "$(awk -v a="$begin" -v b="$now" 'BEGIN { printf "%.1f", b - a }')" >"$out/unresponsive"
    fi
    if awk -v a="$begin" -v b="$now" -v n="$next" 'BEGIN { exit !(b - a >= n) }'; then
      rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
      echo "$next,${rss:-0},$ticks" >>"$out/samples.csv"
      next=$((next + 1))
    fi
    sleep 0.1
  done
) &
sampler=$!

RANDOM="$seed"
keys=(space Tab F1 F2 F3 F4 KP_Add KP_Subtract F5 F6 F7 F8 F9 F11 F12 d t x Up)
# The program takes one message a frame: input comes no faster than about
# ten events a second, or the queues would grow with the backlog.
key() { xdotool key --window "$wid" --delay 80 --repeat-delay 80 "$@" 2>/dev/null; }
drag() {  # drag BUTTON X0 Y0 STEPS
  local b="$1" x="$2" y="$3"
  xdotool mousemove --window "$wid" "$x" "$y" mousedown "$b" 2>/dev/null
  for _ in $(seq 1 "$4"); do
    x=$((x + RANDOM % 41 - 20)) y=$((y + RANDOM % 41 - 20))
    ((x < 0)) && x=0
    ((y < 0)) && y=0
    xdotool mousemove --window "$wid" "$x" "$y" 2>/dev/null
    sleep 0.08
  done
  xdotool mouseup "$b" 2>/dev/null
}
alive() { kill -0 "$pid" 2>/dev/null && [ ! -e "$out/unresponsive" ]; }

# The first minute goes through everything once, so that its level holds
# every table the program ever fills.
for source in 1 2 3 4 5 6; do
  key F2
  for _ in 1 2 3 4 5 6 7; do key t; done
  for _ in 1 2 3; do key d; done
  for _ in $(seq 1 14); do key space; done
  drag 1 $((624 + RANDOM % 400)) $((300 + RANDOM % 370)) 10
  drag 1 $((RANDOM % 500)) $((RANDOM % 300)) 10
  drag 3 $((RANDOM % 1000)) $((RANDOM % 660)) 10
  key F9 F5 F6 F7 F1 F1 Tab F12 F11 F11 Up x F8
  alive || break
done
key --repeat 160 F3
key --repeat 330 F4
key --repeat 170 KP_Add
echo "$SECONDS" >"$out/warm"

end=$((SECONDS + minutes * 60))
while [ "$SECONDS" -lt "$end" ] && alive; do
  case $((RANDOM % 10)) in
    0) drag 1 $((RANDOM % 1024)) $((RANDOM % 668)) $((RANDOM % 12)) ;;
    1) drag 3 $((RANDOM % 1024)) $((RANDOM % 668)) $((RANDOM % 12)) ;;
    2) key --repeat $((1 + RANDOM % 100)) "$( ((RANDOM % 2)) && echo F3 || echo F4)" ;;
    3) key --repeat $((1 + RANDOM % 8)) "$( ((RANDOM % 2)) && echo t || echo d)" ;;
    *) key "${keys[RANDOM % ${#keys[@]}]}" ;;
  esac
  sleep 0.$((1 + RANDOM % 2))
done

status=0
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "soak: the program exited with $? after $SECONDS s"
  status=1
fi
if [ -e "$out/unresponsive" ]; then
  echo "soak: no CPU progress for more than a second at $(cat "$out/unresponsive") s"
  status=1
fi
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null
sampler=""
if [ "$status" -eq 0 ]; then
  key Escape
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
fi
# Memory: the highest level of the first minute (or of the first pass
# through everything, if longer) against all that follow. What may still
# rise after the first pass is bounded: pages of the fixed tables that a
# mesh, zoom or band first reaches (the scene's arrays, the band face lists
# of up to 256 KB a band), and the main heap's high-water of what one key
# builds and frees (F8's text, T's tables). The drawing threads allocate
# nothing: a block taken and freed on a helper stays with that thread's
# allocator arena, so a build that runs on whichever helper is free would
# add one copy per helper over the hours. To tell the two apart, run with
# MALLOC_ARENA_MAX=1 (one arena for all threads): growth that goes away
# then is an allocation on the helpers; /proc/PID/smaps names the mapping.
warm="$(cat "$out/warm" 2>/dev/null || echo 60)"
first=$((warm > 60 ? warm : 60))
read -r level peak last cpu samples < <(awk -F, -v hz="$hz" -v first="$first" 'NR > 1 {
    if ($1 <= first) { if ($2 > level) level = $2 } else { if ($2 > peak) peak = $2 }
    last = $2; ticks = $3; n = $1 }
  END { printf "%d %d %d %.1f %d\n", level, peak, last, n ? ticks / hz / n * 100 : 0, n }' \
  "$out/samples.csv")
echo "soak: $samples s; memory over the first $first s ${level} kB, highest after ${peak} kB," \
  "at the end ${last} kB; mean CPU ${cpu}% of one core; samples in $out/samples.csv"
if [ "$peak" -gt $((level + growth)) ]; then
  echo "soak: memory grew by $((peak - level)) kB after the first minute"
  status=1
fi
[ "$status" -eq 0 ] && echo "soak passed"
exit "$status"
