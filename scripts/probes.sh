#!/usr/bin/env bash
# The probes that hunt for faults with random input (docs/probes.md).
#   scripts/probes.sh ci                 each fuzzer for 30 s: what scripts/test.sh runs
#   scripts/probes.sh fuzz [SECONDS]     each fuzzer for SECONDS (default 3600)
#   scripts/probes.sh monkey [SECONDS] [SEEDS]   the monkey through the ASan sim: SECONDS of
#                                        simulated time per seed (default 3600), SEEDS "1,2,3"
#                                        (default 1 to 20)
#   scripts/probes.sh kill [ROUNDS] [SEED]       the kill test, ROUNDS kills (default 500)
#   scripts/probes.sh findings           replays tests/fuzz/findings (known faults not mended yet)
#   scripts/probes.sh long [HOURS]       fuzzers, monkey and kill test, about HOURS in all (default 3)
# The monkey and the kill test also run briefly in the test suites (probe_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fuzzers=(layout particles store png wav actions)
jobs=${VQ_JOBS:-$(nproc)}

build_fuzzers() {
  echo "== fuzz build (clang)"
  cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVQ_WERROR=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
}

build_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs" --target probe_tests
}

# Runs every fuzzer for $1 seconds on a copy of its seed corpus; stops at the first finding.
run_fuzzers() {
  local seconds=$1 work
  work=$(mktemp -d "${TMPDIR:-/tmp}/velquar-fuzz-XXXXXX")
  for f in "${fuzzers[@]}"; do
    mkdir -p "$work/$f"
    cp tests/fuzz/corpus/"$f"/* "$work/$f/"
    echo "== fuzz $f (${seconds} s)"
    if ! build/fuzz/fuzz_"$f" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -artifact_prefix="$work/$f-" -print_final_stats=1 "$work/$f" >"$work/$f.log" 2>&1; then
      tail -n 40 "$work/$f.log"
      echo "fuzz $f: a finding, kept in $work (input: $(ls "$work"/"$f"-* 2>/dev/null | head -n 1))" >&2
      exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$work/$f.log" | tail -n 1
  done
  rm -rf "$work"
}

# Each known finding must still be found (or be mended and moved to the corpus).
replay_findings() {
  local status=0
  for f in "${fuzzers[@]}"; do
    for input in tests/fuzz/findings/"$f"/*; do
      [ -e "$input" ] || continue
      if build/fuzz/fuzz_"$f" -malloc_limit_mb=256 "$input" >/dev/null 2>&1; then
        echo "mended: $input (move it to tests/fuzz/corpus/$f/)"
      else
        echo "still found: $input"; status=1
      fi
    done
  done
  return $status
}

mode=${1:-ci}
case "$mode" in
  ci) build_fuzzers; run_fuzzers 30 ;;
  fuzz) build_fuzzers; run_fuzzers "${2:-3600}" ;;
  findings) build_fuzzers; replay_findings ;;
  monkey)
    build_asan
    VQ_MONKEY_SECONDS=${2:-3600} VQ_MONKEY_SEEDS=${3:-$(seq -s, 1 20)} \
      build/asan/tests/tools/probe_tests --gtest_filter='Monkey.*' ;;
  kill)
    build_asan
    VQ_KILL_ROUNDS=${2:-500} VQ_KILL_SEED=${3:-1} build/asan/tests/tools/probe_tests --gtest_filter='KillTest.*' ;;
  long)
    hours=${2:-3}
    build_fuzzers; build_asan
    run_fuzzers $((hours * 3600 / 3 / ${#fuzzers[@]}))
    VQ_MONKEY_SECONDS=$((hours * 3600)) VQ_MONKEY_SEEDS=$(seq -s, 1 10) \
      build/asan/tests/tools/probe_tests --gtest_filter='Monkey.*'
    VQ_KILL_ROUNDS=$((hours * 200)) build/asan/tests/tools/probe_tests --gtest_filter='KillTest.*' ;;
  *) sed -n '2,12p' "$0" >&2; exit 2 ;;
esac
