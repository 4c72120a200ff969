#!/usr/bin/env bash
# The start-up dialog under a virtual X server: a cancel ends the program
# with 0; no dialog program, one that fails and an answer that is a FIFO end
# it with 1 and the reason.
set -uo pipefail
orlesk="$1"
limit="$(command -v timeout)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
mkfifo "$work/pipe"
fail=0
expect() {  # expect WHAT CODE MESSAGE [ZENITY-BODY]
  rm -f "$work/bin/zenity"
  if [ $# -ge 4 ]; then
    printf '#!/bin/sh\n%s\n' "$4" >"$work/bin/zenity"
    chmod +x "$work/bin/zenity"
  fi
  PATH="$work/bin" "$limit" 20 "$orlesk" --screen 640x480 2>"$work/err"
  local code=$?
  if [ "$code" -ne "$2" ] || { [ -n "$3" ] && ! grep -qF -- "$3" "$work/err"; }; then
    echo "$1: exit $code, expected $2 with '$3':"
    cat "$work/err"
    fail=1
  fi
}
expect "cancel" 0 "" "exit 1"
expect "no dialog program" 1 "no file dialog program"
expect "failing dialog" 1 "zenity failed with exit status 5" "exit 5"
expect "FIFO answer" 1 "is a FIFO" "printf '%s\\n' '$work/pipe'"
exit $fail
