#!/usr/bin/env bash
# Runs the same seeded auto-play range in several processes at once and requires every run to print the
# same levels, taps, bumps and simulated times (generated levels come from the seeded source; anything
# that draws from it at a moment that depends on timing, such as a worker thread, makes runs differ).
# Usage: seeded_runs.sh BINARY [PROCESSES=6] [LEVELS=851-870] [SEED=7] [EXTRA_TAPS=2]
set -euo pipefail
binary=$1 processes=${2:-6} levels=${3:-851-870} seed=${4:-7} extra=${5:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
for i in $(seq "$processes"); do
  SDL_AUDIODRIVER=dummy "$binary" --headless --autoplay --levels "$levels" --seed "$seed" --extra-taps "$extra" \
    --log-level error >"$work/run$i.txt" 2>"$work/run$i.err" &
  pids+=($!)
done
status=0
for i in $(seq "$processes"); do
  wait "${pids[$((i - 1))]}" || { echo "run $i: exit $?"; tail -5 "$work/run$i.err"; status=1; }
done
[ "$status" -eq 0 ] || exit 1
# The summary's wall time and rate differ between runs by nature; everything before them must not.
for i in $(seq "$processes"); do
  sed -E 's/, [0-9.]+ s wall.*$//' "$work/run$i.txt" >"$work/cmp$i.txt"
done
grep -q '^autoplay: ' "$work/cmp1.txt" || { echo "no summary line in run 1:"; cat "$work/run1.txt"; exit 1; }
differ=0
for i in $(seq 2 "$processes"); do
  if ! cmp -s "$work/cmp1.txt" "$work/cmp$i.txt"; then
    differ=$((differ + 1))
    echo "run $i differs from run 1:"
    diff "$work/cmp1.txt" "$work/cmp$i.txt" | head -10
  fi
done
echo "seeded runs: $processes processes, levels $levels, seed $seed, $extra extra taps: $((processes - differ)) alike"
[ "$differ" -eq 0 ]
