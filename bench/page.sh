#!/usr/bin/env bash
# Benchmark of the page of `srfs4 serve` beside the command line.
#
#   bench/page.sh [--employees 100000] [--db DB] [--rounds 1]
#                 [--srfs4 PATH] [--dir DIR] [--keep]
#
# On a generated company (SQLite; --db reuses one made by `srfs4 gen`: an
# SQLite file or a PostgreSQL connection string, "host=... dbname=..."), each
# round alternates:
#   1. `srfs4 run --web --simulate` over every employee, timed (the command
#      line draws no report);
#   2. the same simulation from the page in headless Chromium (bench/page.mjs):
#      seconds from the click to the first rows, to "Done", to the report's
#      link; the page's longest task (its long-task observer) and when it
#      began; the slowest of a sort, next, last and first page, from the
#      click to the rows painted; and the milliseconds of the browser test's
#      fixed piece of work (100 on the machine the page's budget was set on,
#      more on a slower or busier one).
# It prints one table, a row a round, with the backend, done/cli and
# report/cli.
#
# Needs chromium, node, and playwright-core installed in tests/browser
# (npm ci --no-audit --no-fund there).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
employees=100000
db=""
rounds=1
srfs4="$root/build/srfs4"
dir=""
keep=0

usage() { sed -n '2,23p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --employees) employees="${2:?}"; shift 2 ;;
    --db) db="${2:?}"; shift 2 ;;
    --rounds) rounds="${2:?}"; shift 2 ;;
    --srfs4) srfs4="${2:?}"; shift 2 ;;
    --dir) dir="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage ;;
    *) echo "bench: unknown option $1" >&2; usage ;;
  esac
done

[ -x "$srfs4" ] || { echo "bench: no program $srfs4 (build it, or give --srfs4 PATH)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
command -v node >/dev/null || { echo "bench: node is missing" >&2; exit 2; }
[ -d "$root/tests/browser/node_modules/playwright-core" ] ||
  { echo "bench: run npm ci --no-audit --no-fund in tests/browser first" >&2; exit 2; }
for n in "$employees" "$rounds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "bench: $n is not a positive number" >&2; exit 2; }
done

if [ -z "$dir" ]; then
  dir="$(mktemp -d /tmp/srfs4-page-bench-XXXXXX)"
else
  mkdir -p "$dir"
fi
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  if [ "$keep" -eq 0 ]; then rm -rf "$dir"; else echo "bench: files kept in $dir" >&2; fi
}
trap cleanup EXIT

# The run the generated company is made for (see `srfs4 gen`).
concept=RTF2
from=2025-06-01
to=2026-05-31

if [ -z "$db" ]; then
  db="$dir/company.db"
  echo "bench: generating $employees employees" >&2
  "$srfs4" gen --db "$db" --employees "$employees" --seed 1 >"$dir/gen.log" 2>&1 ||
    { echo "bench: the generator failed:" >&2; cat "$dir/gen.log" >&2; exit 1; }
fi

backend=sqlite
case "$db" in
  postgres://* | postgresql://* | host=* | dbname=* | user=* | port=* | service=* | hostaddr=* | \
    *" host="* | *" dbname="* | *" user="* | *" port="* | *" service="* | *" hostaddr="*)
    backend=postgresql ;;
esac

# The server on a free loopback port, its address read from what it prints.
mkdir -p "$dir/web"
SRFS4_TOKEN="" "$srfs4" serve --db "$db" --listen 127.0.0.1:0 --out "$dir/web" >"$dir/serve.log" 2>&1 &
server=$!
url=""
for _ in $(seq 100); do
  url="$(grep -oE 'http://127\.0\.0\.1:[0-9]+/' "$dir/serve.log" | head -n1 || true)"
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "bench: the server did not start:" >&2; cat "$dir/serve.log" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
field() { node -e 'const v = JSON.parse(process.argv[1])[process.argv[2]]; console.log(v === null || v === undefined ? "-" : typeof v === "number" && !Number.isInteger(v) ? v.toFixed(2) : v)' "$1" "$2"; }

fmt='%-6s %-10s %9s %7s %7s %7s %9s %9s %10s %11s %12s %9s %8s\n'
rows=()
for round in $(seq "$rounds"); do
  echo "bench: round $round: the command line" >&2
  rm -rf "$dir/cli"; mkdir -p "$dir/cli"
  /usr/bin/time -f '%e' -o "$dir/cli.time" "$srfs4" run --db "$db" --concept "$concept" --from "$from" \
    --to "$to" --web --simulate --out "$dir/cli" >"$dir/cli.log" 2>&1 ||
    { echo "bench: the command line's run failed:" >&2; tail -n 20 "$dir/cli.log" >&2; exit 1; }
  cli_s="$(cat "$dir/cli.time")"
  echo "bench: round $round: the page" >&2
  json="$(node "$root/bench/page.mjs" "$url" "$concept" "$from" "$to")"
  done_s="$(field "$json" done_s)"
  report_s="$(field "$json" report_s)"
  rows+=("$(printf "$fmt" "$round" "$backend" "$employees" "$cli_s" "$(field "$json" rows_s)" "$done_s" "$report_s" \
    "$(ratio "$done_s" "$cli_s")" "$(ratio "$report_s" "$cli_s")" "$(field "$json" longest_task_ms)" \
    "$(field "$json" longest_at_s)" "$(field "$json" slowest_click_ms)" "$(field "$json" work_ms)")")
done

printf "$fmt" round backend employees "cli s" "rows s" "done s" "report s" done/cli report/cli "longest ms" "longest at s" "click ms" "work ms"
printf '%s\n' "${rows[@]}"
