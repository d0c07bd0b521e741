#!/usr/bin/env bash
# Runs the libFuzzer targets (clang, ASan + UBSan) for SECONDS each, starting from the seed corpora in
# fuzz/corpus/. New inputs go to a scratch copy, so the committed corpus only changes by hand; a crash
# is written to build-clang/fuzz-crashes/ and fails the run (turn it into a test case, then a seed).
#   tools/fuzz.sh [SECONDS=60] [TARGET...]     (targets: level_fuzzer scenario_fuzzer)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(level_fuzzer scenario_fuzzer)
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}

[ -d build-clang ] || cmake --preset clang-asan >/dev/null
cmake --build build-clang -j"$jobs" --target "${targets[@]}"
mkdir -p build-clang/fuzz-crashes
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  seeds=fuzz/corpus/${t%_fuzzer}
  scratch=$(mktemp -d)
  cp -r "$seeds"/. "$scratch"/
  echo "== $t for ${seconds} s (seeds: $(ls "$seeds" | wc -l))"
  if ! build-clang/"$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix=build-clang/fuzz-crashes/"$t"- -print_final_stats=1 "$scratch" 2>build-clang/"$t".log; then
    status=1
    echo "$t: FAILED"; grep -E "ERROR|runtime error|SUMMARY|Test unit written" build-clang/"$t".log | head -20
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|Done [0-9]+ runs" build-clang/"$t".log | tr '\n' ' '
  echo
  rm -rf "$scratch"
done
exit "$status"
