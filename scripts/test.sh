#!/usr/bin/env bash
# Builds everything twice (normal, and with AddressSanitizer + UBSan) and runs every test in both,
# the host-notice suites under ThreadSanitizer, cross-builds for ARM64 and runs its suites under qemu-user (docs/testing.md), then runs the
# fuzzers briefly (docs/probes.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --arm64
jobs=$(nproc)
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# ThreadSanitizer over what hands host notices between threads: only the suites concerned are
# built (the tsan build preset names their targets) and run (the test preset's filter).
echo "== tsan build (host-notice suites)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
echo "== tsan tests"
ctest --preset tsan -j "$jobs"

# ARM64: the phone's CPU, cross-built and emulated. Its replay test compares the sim with the
# default build's, so this comes after that one.
echo "== arm64 build"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
echo "== arm64 tests (qemu-aarch64-static)"
ctest --preset arm64 -j "$jobs"

# == probes: the fuzzers, built apart with clang, 30 s each (the monkey and the kill test run in
# the suites above, probe_tests). Longer runs by hand: scripts/probes.sh.
scripts/probes.sh ci
