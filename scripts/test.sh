#!/usr/bin/env bash
# Builds srfs4 and runs every test: once in a normal build, once built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh test
export TZ=UTC LC_ALL=C
jobs="$(nproc)"

# A throwaway PostgreSQL server for the integration tests, stopped on every
# way out. Without it the PostgreSQL tests fail here (they only skip when a
# developer runs the test binary without SRFS4_TEST_POSTGRES).
echo "== PostgreSQL server (scripts/pg_server.sh)"
pg_dir="$(mktemp -d /tmp/srfs4-pg.XXXXXX)"
chmod 755 "$pg_dir"  # the server runs as the postgres user when we are root
stop_pg() {
  scripts/pg_server.sh stop "$pg_dir/server" || true
  rm -rf "$pg_dir"
}
# The one EXIT trap of this script: a later step that needs cleaning up adds
# it to stop_pg rather than setting a trap of its own (which would replace it).
trap stop_pg EXIT
trap 'exit 130' INT TERM HUP
SRFS4_TEST_POSTGRES="$(scripts/pg_server.sh start "$pg_dir/server")"
export SRFS4_TEST_POSTGRES SRFS4_REQUIRE_POSTGRES=1
# The end-to-end suites run a second time with every fixture on PostgreSQL:
# the same tests, the same expected figures. They are chosen by their name:
# a suite whose name ends in "Run" (DriverRun, GoldenRun, ...) runs over a
# fixture database and must pass on every backend.
pg_suites='*Run.*'

echo "== build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSRFS4_TESTS=ON -DSRFS4_WERROR=ON >/dev/null
cmake --build build -j"$jobs" >build/build.log 2>&1 || { tail -n 60 build/build.log; exit 1; }
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"
echo "== end-to-end suites again, every fixture on PostgreSQL"
SRFS4_FIXTURE_BACKEND=postgresql build/srfs4_tests --gtest_filter="$pg_suites" --gtest_brief=1

echo "== build with sanitizers (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSRFS4_TESTS=ON -DSRFS4_SANITIZE=ON -DSRFS4_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs" >build-asan/build.log 2>&1 || { tail -n 60 build-asan/build.log; exit 1; }
echo "== tests with sanitizers"
# fontconfig keeps its caches until the process ends; that is not our leak.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
echo "== browser test (tests/browser: the page of srfs4 serve in headless Chromium)"
(cd tests/browser && npm ci --no-audit --no-fund >/dev/null &&
  SRFS4_BINARY="$PWD/../../build/srfs4" node --test serve.test.mjs)
echo "== fuzz targets (a few seconds each over fuzz/corpus, clang++ with sanitizers: build-fuzz/)"
scripts/fuzz.sh 5
echo "== all tests passed"
