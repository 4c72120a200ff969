#!/usr/bin/env bash
# Fuzzes every target under fuzz/ for MINUTES (default 10), all at once across
# the cores (FUZZ_JOBS processes in all, default: every core), in the
# sanitizer build. New inputs that reach new code are merged, minimised, into
# fuzz/corpus/<target>/; inputs that found a fault are kept under the output
# folder (FUZZ_OUT) and listed, and the script then fails. FUZZ_BUILD names
# the build folder (default build-fuzz). FUZZ_TIMEOUT is the seconds one input
# may take before it counts as a hang (default 10): raise it for a run that
# will be paused (SIGSTOP), as libFuzzer counts the pause.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
jobs="${FUZZ_JOBS:-$(nproc)}"
out="${FUZZ_OUT:-/tmp/orlesk-fuzz-$(date +%Y%m%d-%H%M%S)}"
root="$PWD"
build="$(realpath -m "${FUZZ_BUILD:-build-fuzz}")"
timeout="${FUZZ_TIMEOUT:-10}"

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLESK_FUZZ=ON \
  -DORLESK_TESTS=OFF -DORLESK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# FUZZ_TARGETS picks targets (a name given twice gets twice the processes).
targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -ra targets <<<"$FUZZ_TARGETS"
else
  for t in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi
mkdir -p "$out"
# Scratch outputs of the targets go to memory where there is some: the
# runner syncs every file it writes.
scratch="$out/scratch"
[ -d /dev/shm ] && scratch="$(mktemp -d /dev/shm/orlesk-fuzz-XXXXXX)"
mkdir -p "$scratch"

pids=()
for ((i = 0; i < jobs; ++i)); do
  name="${targets[i % ${#targets[@]}]}"
  mkdir -p "$out/$name/new" "$out/$name/artifacts" "$out/$name/seeds"
  cp -n "fuzz/corpus/$name"/* "$out/$name/seeds/" 2>/dev/null || true
  # Each process has a seed of its own; all add to one folder of new inputs.
  # The paths are absolute: the targets work in a scratch folder.
  (cd "$out/$name" && TMPDIR="$scratch" exec "$build/fuzz/$name" \
    -max_total_time=$((minutes * 60)) -timeout="$timeout" -report_slow_units="$timeout" \
    -rss_limit_mb=2048 -close_fd_mask=3 \
    -seed=$((RANDOM * 32768 + RANDOM + i)) -print_final_stats=1 \
    -artifact_prefix="$out/$name/artifacts/" "$out/$name/new" "$out/$name/seeds" >"$out/$name/log-$i" 2>&1) &
  pids+=($!)
done
echo "fuzzing $(printf '%s\n' "${targets[@]}" | sort -u | wc -l) targets with $jobs processes for $minutes minutes; logs in $out"
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

found=0
printf '%-24s %16s %s\n' target executions findings
for name in $(printf '%s\n' "${targets[@]}" | sort -u); do
  runs=$(cat "$out/$name"/log-* 2>/dev/null | sed -n 's/^stat::number_of_executed_units: //p' |
    awk '{s += $1} END {print s + 0}')
  findings=$(find "$out/$name/artifacts" -type f | wc -l)
  found=$((found + findings))
  printf '%-24s %16s %s\n' "$name" "$runs" "$findings"
  # Only what adds coverage to the corpus joins it.
  if [ -n "$(ls -A "$out/$name/new")" ]; then
    TMPDIR="$scratch" "$build/fuzz/$name" -merge=1 -close_fd_mask=3 -timeout=10 \
      -rss_limit_mb=2048 "$root/fuzz/corpus/$name" "$out/$name/new" >"$out/$name/merge.log" 2>&1 || true
  fi
done
[ "$scratch" != "$out/scratch" ] && rm -rf "$scratch"
if [ "$found" -gt 0 ]; then
  echo "findings (mend each, then add its input to fuzz/corpus/<target>/):"
  find "$out"/*/artifacts -type f
  exit 1
fi
[ "$status" -eq 0 ] || { echo "a fuzzer ended abnormally; see $out"; exit 1; }
echo "no findings"
