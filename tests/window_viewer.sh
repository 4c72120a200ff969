#!/usr/bin/env bash
# The window as a viewer, under a virtual X server: quiet when idle, paced
# frames, the help overlay, P, O (a good and a bad file) and a quit with an
# error box up. The dialog programs are stand-ins on PATH: the open dialog
# answers with $ANSWER, the error box stays up until it is ended.
set -uo pipefail
orlesk="$1"; matcher="$2"; samples="$3"
work="$(mktemp -d)"
pid=0
trap 'if [ "$pid" -gt 0 ]; then kill "$pid" 2>/dev/null; fi; rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C
source "$(dirname "$0")/window_wait.sh"

mkdir bin
cat > bin/zenity <<'EOF'
#!/usr/bin/env bash
for a in "$@"; do
  case "$a" in
    --file-selection)
      [ "$(cat "$PWD/answer")" = wait ] || { cat "$PWD/answer"; exit 0; }
      echo $$ > "$PWD/box.pid"; exec sleep 60 ;;
    --error) echo $$ > "$PWD/box.pid"; exec sleep 60 ;;
  esac
done
exit 1
EOF
chmod +x bin/zenity
export PATH="$work/bin:$PATH"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# start ARGS...: the window at 640x480, its id in $wid.
start() {
  "$orlesk" --screen 640x480 --seed 7 "$@" >out 2>err &
  pid=$!
  show_window "$pid" 200 || exit 1
  wid="$(xdotool search --onlyvisible --pid "$pid" --name 'Orlesk SSE2' | head -n 1)"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  sleep 0.3
}
stop() {
  xdotool key Escape
  wait "$pid" || fail "the window ended with $?: $(cat err)"
  pid=0
}
capture() { sleep 0.4; import -window "$wid" "$1"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# same A.png B.png FIRST END: rows FIRST to END - 1 are equal.
same() { "$matcher" "$1" "$3" "$4" "$2" >/dev/null; }
# angle_of CAPTURE: the angle whose headless picture the view equals.
angle_of() { "$matcher" "$1" 30 410 h*.png | sed -n 's/.*equals h\([0-9]*\)\.png/\1/p'; }

# Headless pictures at every angle of a model that no turn maps onto itself.
model="$samples/pyramid_and_cube.3ds"
{
  echo "key F11"
  for a in $(seq 0 255); do
    echo "screenshot h$a.png"
    echo "key F11"
    echo "key F11"
  done
} > all-angles.script
"$orlesk" --headless --screen 640x480 --seed 7 --script all-angles.script "$model" ||
  { echo "the headless run failed"; exit 1; }

# Idle: the rotation stopped, nothing else moving.
start "$model"
xdotool key F11
sleep 1
hz="$(getconf CLK_TCK)"
before="$(cpu_ticks)"; sleep 10; after="$(cpu_ticks)"
used=$((after - before))
echo "idle: $used ticks of $((10 * hz)) in 10 s"
# Under 2 % of one core.
[ $((used * 100)) -lt $((2 * 10 * hz)) ] || fail "idle, the window used $used ticks in 10 s"

# H: the overlay shows over the view and goes again, the view unchanged.
capture plain.png
xdotool key h
capture help.png
xdotool key h
capture plain-again.png
same plain.png help.png 30 410 && fail "H showed no overlay"
same plain.png plain-again.png 30 410 || fail "after H twice the view is not as before"

# P: the saved picture equals the window's client area.
capture shown.png
xdotool key p
sleep 0.5
saved="$(ls orlesk-*.png 2>/dev/null | head -n 1)"
if [ -z "$saved" ]; then
  fail "P saved no picture"
else
  same shown.png "$saved" 0 410 || fail "the picture P saved is not the window's"
  grep -q "saved .*$saved" out || fail "P did not say what it saved"
  xdotool key p
  sleep 0.5
  [ "$(ls orlesk-*.png | wc -l)" -eq 2 ] || fail "a second P did not save a second picture"
fi
stop

# Pacing: at --fps 30 the mesh turns one step a frame, 90 steps in 3 s.
start --fps 30 "$model"
xdotool key F11
capture first.png
xdotool key F11
sleep 3
xdotool key F11
capture second.png
stop
a1="$(angle_of first.png)"; a2="$(angle_of second.png)"
if [ -z "$a1" ] || [ -z "$a2" ]; then
  fail "the paced window's view is none of the headless pictures"
else
  steps=$(( (a2 - a1 + 256) % 256 ))
  echo "paced at 30: $steps frames in 3 s"
  [ "$steps" -ge 72 ] && [ "$steps" -le 108 ] || fail "--fps 30 drew $steps frames in 3 s, not 90"
fi

# O: a good file replaces the model file and shows it; a bad one changes nothing.
{
  echo "key F11"
  for a in $(seq 0 255); do
    echo "screenshot o$a.png"
    echo "key F11"
    echo "key F11"
  done
} > octahedron.script
"$orlesk" --headless --screen 640x480 --seed 7 --script octahedron.script \
  "$samples/octahedron.asc" || { echo "the headless run failed"; exit 1; }
start "$model"
xdotool key F11
printf '%s\n' "$samples/octahedron.asc" > answer
xdotool key o
capture opened.png
"$matcher" opened.png 30 410 o*.png >/dev/null || fail "O did not show the opened model"
printf 'not a model\n' > bad.asc
printf '%s\n' "$work/bad.asc" > answer
xdotool key o
capture after-bad.png
same opened.png after-bad.png 30 410 || fail "a bad file changed the view"
grep -q "bad.asc: " err || fail "a bad file was not reported on stderr"
stop

# A quit with an error box up (X answered with a file that is no texture),
# and with the open dialog up.
for signal in TERM INT; do
rm -f box.pid
start "$model"
if [ "$signal" = TERM ]; then
  printf '%s\n' "$work/bad.asc" > answer
  xdotool key x
else
  echo wait > answer
  xdotool key o
fi
for _ in $(seq 1 100); do [ -s box.pid ] && break; sleep 0.05; done
if [ ! -s box.pid ]; then
  fail "no box came up for SIG$signal"
else
  began="$(date +%s%N)"
  kill -"$signal" "$pid"
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$signal did not end the program within 2 s while a box was up"
  else
    wait "$pid"
    took=$(( ($(date +%s%N) - began) / 1000000 ))
    echo "SIG$signal with a box up: ended in $took ms"
    [ "$took" -lt 1000 ] || fail "SIG$signal took $took ms with a box up"
  fi
  pid=0
  sleep 0.2
  kill -0 "$(cat box.pid)" 2>/dev/null && fail "the box outlived the program (SIG$signal)"
fi
done

[ "$failures" -eq 0 ]
