#!/usr/bin/env bash
# Builds srfs4 and runs the demo: a sample company in a fresh SQLite file and
# a recalculation over it. Output goes to ./demo-out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSRFS4_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >build/build.log 2>&1 || { tail -n 60 build/build.log; exit 1; }
exec build/srfs4 demo --out demo-out "$@"
