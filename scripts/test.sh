#!/usr/bin/env bash
# Builds srfs4 and runs every test: once in a normal build, once built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh test
export TZ=UTC LC_ALL=C
jobs="$(nproc)"

echo "== build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSRFS4_TESTS=ON >/dev/null
cmake --build build -j"$jobs" >/dev/null
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build with sanitizers (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSRFS4_TESTS=ON -DSRFS4_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" >/dev/null
echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
echo "== browser test (tests/browser: the page of srfs4 serve in headless Chromium)"
(cd tests/browser && npm ci --no-audit --no-fund >/dev/null &&
  SRFS4_BINARY="$PWD/../../build/srfs4" node --test serve.test.mjs)
echo "== all tests passed"
