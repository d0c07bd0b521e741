#!/usr/bin/env bash
# Soak: the auto-player over every shipped level (1-850) and GENERATED generated ones (851 on), with
# random extra taps on every level, first under AddressSanitizer + UndefinedBehaviorSanitizer (the clang
# build: no crash, no leak), then in the release build with its resident memory sampled every half second (memory must
# stay flat across level loads).
#   tools/soak.sh [GENERATED=1000] [EXTRA_TAPS=6] [SEED=7]
# Prints the figures at the end; exit 0 when neither run crashed, leaked or grew.
set -euo pipefail
cd "$(dirname "$0")/.."
generated=${1:-1000}
extra=${2:-6}
seed=${3:-7}
levels="1-850,851-$((850 + generated))"
out=${SOAK_OUT:-$(mktemp -d)}
jobs=${SOAK_JOBS:-$(nproc)}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen

./tools/install-deps.sh >/dev/null
[ -d build ] || cmake --preset release >/dev/null
cmake --build build -j"$jobs" --target serpentine >/dev/null
[ -d build-clang ] || cmake --preset clang-asan >/dev/null
cmake --build build-clang -j"$jobs" --target serpentine >/dev/null
files=$(ls Resources/JsonLevels/lv*.json | wc -l)

echo "== soak under ASan + UBSan: levels $levels, $extra random extra taps a level, seed $seed"
asan_status=0
ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86 \
  build-clang/serpentine --headless --autoplay --levels "$levels" --extra-taps "$extra" --seed "$seed" \
  --data-dir "$out/asan-data" >"$out/asan.txt" 2>"$out/asan.err" || asan_status=$?
tail -n 3 "$out/asan.txt"
if [ "$asan_status" -ne 0 ] && [ "$asan_status" -ne 1 ]; then
  echo "soak: the sanitizer run failed (exit $asan_status):"
  grep -m 20 -E "ERROR|runtime error|SUMMARY" "$out/asan.err" || tail -n 20 "$out/asan.err"
  exit 1
fi

echo "== soak in the release build, resident memory sampled"
build/serpentine --headless --autoplay --levels "$levels" --extra-taps "$extra" --seed "$seed" \
  --data-dir "$out/release-data" >"$out/release.txt" 2>/dev/null &
pid=$!
: >"$out/rss.txt"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  done_levels=$(grep -c '^level ' "$out/release.txt" || true)
  [ -n "$rss" ] && echo "$done_levels $rss" >>"$out/rss.txt"
  sleep 0.5
done
release_status=0
wait "$pid" || release_status=$?
tail -n 3 "$out/release.txt"
# Flat: the largest sample of the last quarter of the run against the largest of its second quarter
# (after the first levels have warmed every cache and pool).
read -r first_kb q2_kb last_kb max_kb < <(awk -v n="$(wc -l <"$out/rss.txt")" '
  NR == 1 {first = $2}
  NR > n / 4 && NR <= n / 2 && $2 > q2 {q2 = $2}
  NR > 3 * n / 4 && $2 > last {last = $2}
  $2 > max {max = $2}
  END {print first, q2, last, max}' "$out/rss.txt")
growth=$(( last_kb - q2_kb ))
echo "soak figures: $(grep -c '^level ' "$out/release.txt") levels a run ($files shipped level files), " \
     "asan exit $asan_status, release exit $release_status, RSS first ${first_kb} kB, second quarter max ${q2_kb} kB," \
     "last quarter max ${last_kb} kB, peak ${max_kb} kB, growth ${growth} kB; samples in $out/rss.txt"
if [ "$release_status" -ne 0 ] && [ "$release_status" -ne 1 ]; then echo "soak: the release run failed"; exit 1; fi
if [ "$growth" -gt 8192 ]; then echo "soak: memory grew by ${growth} kB over the run"; exit 1; fi
echo "soak: ok"
