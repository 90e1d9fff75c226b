#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in a
# build folder of their own and runs each one for a while: the stored document and a backup file,
# seeded with the demonstration shop and small records, and the online platform's answers.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] (default 60)
# An input that breaks a target is kept as build-fuzz/crash-* and the script fails. New inputs that
# reach new code collect in build-fuzz/corpus, so later runs go on from there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$here/build-fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DZARVELA_TESTS=OFF -DZARVELA_FUZZ=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_document fuzz_backup fuzz_platform fuzz_journal fuzz_seeds
corpus="$build/corpus"
"$build/fuzz/fuzz_seeds" "$corpus"
export TZ=Africa/Cairo QT_QPA_PLATFORM=offscreen
# Leaks are not looked for, so libFuzzer must not run inputs twice to find them; and no allocation
# keeps its call stack, which only a report of a fault would show (run the kept input again without
# these settings to see it).
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:malloc_context_size=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# One target a core at a time: each is a single process fuzzing for its own while.
fuzz_one() {
  local target=$1 log dict
  log="$build/fuzz_$target.log"
  dict="$here/fuzz/json.dict"
  [ "$target" = platform ] && dict="$here/fuzz/platform.dict"
  mkdir -p "$corpus/$target"
  # Inputs up to 1 MB: a document nested tens of thousands of levels deep is larger than 130 KB.
  # Inputs are mutated in proportion to their speed, so that large ones keep their place in the
  # corpus without taking most of the time. No input of that size may take more than 10 s: the
  # seeds of hostile shapes (an object of 75,000 keys, say) fail the run where a reader is not
  # near linear.
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=1000000 -timeout=10 -detect_leaks=0 \
    -entropic_scale_per_exec_time=1 \
    -dict="$dict" -print_final_stats=1 "$corpus/$target" "$here/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target: FAILED (the input is kept in $build, the log in $log)"
    return 1
  fi
  echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions in $seconds s, no failure"
}
jobs=${FUZZ_JOBS:-$(nproc)}
running=()
failed=0
for target in document backup platform journal; do
  fuzz_one "$target" &
  running+=($!)
  if [ ${#running[@]} -ge "$jobs" ]; then
    wait "${running[0]}" || failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || failed=1; done
exit $failed
