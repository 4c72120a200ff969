#!/bin/sh
# The objects built for 256-bit lanes must define no code but their own
# wide fillers: any other function they defined (an inline function left
# out of line, say) could be linked in for every caller, and those would
# then run 256-bit instructions on processors without them.
status=0
for object in "$@"; do
  case "$object" in *orlesk_wide*) ;; *) continue ;; esac
  found=1
  stray=$(nm --defined-only -C "$object" | awk '$2 ~ /^[TWi]$/' | grep -v '(orlesk::raster::Path)2>')
  if [ -n "$stray" ]; then
    echo "$object defines code others may share:"
    echo "$stray"
    status=1
  fi
done
[ -n "$found" ] || { echo "no wide objects given"; exit 1; }
exit $status
