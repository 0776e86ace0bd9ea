#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one for a few seconds, starting
# from its checked-in seed corpus fuzz/corpus/NAME/. New inputs go to a
# temporary folder, so the checked-in corpus never changes; an input that
# breaks a target is kept in the build folder and its path is printed.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 5 s, every target)
#   SRFS4_FUZZ_BUILD=DIR   build folder (default build-fuzz/)
#   SRFS4_JOBS=N           parallel compile jobs (default: every processor)
set -euo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC LC_ALL=C

seconds="${1:-5}"
shift || true
build="${SRFS4_FUZZ_BUILD:-build-fuzz}"

if ! command -v clang++ >/dev/null; then
  echo "srfs4: clang++ is missing; run scripts/packages.sh test (as root) first" >&2
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

echo "== fuzz build ($build/)"
# A folder configured for fuzzing already (the sanitizer build of
# scripts/test.sh) keeps its settings; only the targets are built.
if ! grep -q '^SRFS4_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSRFS4_FUZZ=ON -DSRFS4_TESTS=OFF >/dev/null
fi
if ! cmake --build "$build" -j"${SRFS4_JOBS:-$(nproc)}" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
  grep -E 'error|FAILED' "$build/fuzz-build.log" | head -20 >&2
  echo "srfs4: the fuzz targets do not build (log: $build/fuzz-build.log)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The targets run side by side, each for its seconds; the results are told
# in the targets' order once all have ended.
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  (
    code=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/$t" "${args[@]}" "$work/$t" "fuzz/corpus/$t" >"$work/$t.log" 2>&1 || code=$?
    echo "$code" >"$work/$t.status"
  ) &
done
wait
status=0
for t in "${targets[@]}"; do
  if [ "$(cat "$work/$t.status")" = 0 ]; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo '?')"
    echo "== fuzz $t: ${seconds} s, $runs inputs, no failure"
  else
    status=1
    echo "== fuzz $t FAILED:" >&2
    grep -v '^#' "$work/$t.log" | tail -40 >&2
    ls "$build/$t"-* 2>/dev/null | sed 's/^/   input kept: /' >&2 || true
  fi
done
exit $status
