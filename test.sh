#!/usr/bin/env bash
# Sets everything up, builds and runs every test through CTest.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --tests

build=build-test
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DLAMELIO_SANITIZE=ON)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The results also go to $build/ctest-results.xml (JUnit), where .ci/run
# finds the skipped tests and their reasons.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --output-junit "$PWD/$build/ctest-results.xml"
