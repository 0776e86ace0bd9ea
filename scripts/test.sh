#!/usr/bin/env bash
# Builds srfs4 and runs every test: once in a normal build (g++), again on
# PostgreSQL for the suites over a fixture database, once built by clang++
# with AddressSanitizer and UndefinedBehaviorSanitizer; then the page in a
# browser and the fuzz targets of the sanitizer build.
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

# ctest starts the tests that took longest first, from the times of an
# earlier run kept in scripts/ctest-costs.txt (ctest's own cost file; a test
# not listed there starts last), so that one long test does not end the run
# alone. ctest adds the times of this run to its copy.
start_slowest_first() {
  mkdir -p "$1/Testing/Temporary"
  [ -f "$1/Testing/Temporary/CTestCostData.txt" ] ||
    cp scripts/ctest-costs.txt "$1/Testing/Temporary/CTestCostData.txt"
}

# The suites that run over a fixture database, again with every fixture on
# PostgreSQL, in shards run side by side (each fixture has a database of
# its own, so they do not meet).
postgres_pass() {
  local binary="$1" shards=$(( jobs < 8 ? jobs : 8 )) i status=0
  local logs; logs="$(mktemp -d)"
  for i in $(seq 0 $((shards - 1))); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i SRFS4_FIXTURE_BACKEND=postgresql \
      "$binary" --gtest_filter="$pg_suites" --gtest_brief=1 >"$logs/$i.log" 2>&1 &
  done
  for i in $(seq 0 $((shards - 1))); do
    wait -n || status=1
  done
  if [ $status -ne 0 ]; then
    for i in $(seq 0 $((shards - 1))); do
      grep -q 'FAILED' "$logs/$i.log" && cat "$logs/$i.log"
    done
  else
    cat "$logs"/*.log | grep -E '^\[  PASSED  \]' | awk '{n += $4} END {print "[  PASSED  ] " n " tests on PostgreSQL"}'
  fi
  rm -rf "$logs"
  return $status
}

echo "== build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSRFS4_TESTS=ON -DSRFS4_WERROR=ON >/dev/null
cmake --build build -j"$jobs" >build/build.log 2>&1 || { tail -n 60 build/build.log; exit 1; }
echo "== tests"
start_slowest_first build
ctest --test-dir build --output-on-failure -j"$jobs"
echo "== end-to-end suites again, every fixture on PostgreSQL"
postgres_pass build/srfs4_tests

# The second build is clang's, with AddressSanitizer and
# UndefinedBehaviorSanitizer and libFuzzer's coverage in every object: the
# tests run there, and the fuzz targets are linked from the same objects
# (no third build).
echo "== Debian package (scripts/check_package.sh: a Release build in build-package/, lintian, a throwaway root)"
SRFS4_JOBS="$jobs" scripts/check_package.sh

echo "== build with sanitizers and the fuzz targets (build-asan/, clang++)"
# -O1: assertions on, and the tests and the fuzzing several times faster than at -O0.
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DSRFS4_TESTS=ON \
  -DSRFS4_SANITIZE=ON -DSRFS4_FUZZ=ON -DSRFS4_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs" >build-asan/build.log 2>&1 || { tail -n 60 build-asan/build.log; exit 1; }
echo "== tests with sanitizers"
start_slowest_first build-asan
# fontconfig keeps its caches until the process ends; that is not our leak.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
echo "== browser test (tests/browser: the page of srfs4 serve in headless Chromium)"
(cd tests/browser && npm ci --no-audit --no-fund >/dev/null &&
  SRFS4_BINARY="$PWD/../../build/srfs4" node --test serve.test.mjs)
echo "== fuzz targets (a few seconds each over fuzz/corpus, from build-asan/)"
SRFS4_FUZZ_BUILD=build-asan scripts/fuzz.sh 5
echo "== all tests passed"
