#!/usr/bin/env bash
# Benchmark of srfs4 over generated companies.
#
#   bench/run.sh [--sizes 10000,100000] [--pg CONNINFO|auto] [--pg-size 10000]
#                [--rounds 1] [--reuse] [--srfs4 PATH] [--dir DIR] [--keep]
#
# For every size on SQLite (and once on PostgreSQL when --pg is given) it
# generates a company with `srfs4 gen`, then on that same database:
#   1. the floor: one SQL statement that sums every employee's payroll
#      amounts of the period by concept group (ACU joined with AGR, grouped
#      by employee and group), run by the database's own client (sqlite3 or
#      psql), its rows written to /dev/null;
#   1b. every payroll row read once (employee, concept, date, amount of
#      every ACU row), by the same client, its rows written to /dev/null:
#      what a program that needs each row, not only the sums, must read;
#   2. `srfs4 run --web` over every employee with tracing off;
#   3. the same run with the policy parameter RetDebug set to 1 (every
#      employee traced into the log table).
# With --rounds N, steps 2 and 3 are made N times one after the other (the
# log tables emptied before each run), a row each, to see the noise of a
# shared machine beside the ratio. Each run stores again (--again): the
# first one closes the semester. With --reuse a database that holds a
# company of the size already (kept by --dir DIR --keep, or the PostgreSQL
# database of --pg) is used as it is, not generated again.
# It prints one table: backend, employees, ACU rows, floor seconds, rows
# seconds, run seconds, run/floor, run/rows, peak resident memory of the
# run, trace-on seconds and trace-on/trace-off.
#
# --pg auto starts a throwaway server with scripts/pg_server.sh in the work
# folder and stops it at the end; otherwise CONNINFO must name an empty
# database (the generator refuses one that holds employees).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes="10000,100000"
pg=""
pg_size=10000
rounds=1
reuse=0
srfs4="$root/build/srfs4"
dir=""
keep=0

usage() { sed -n '2,33p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="${2:?}"; shift 2 ;;
    --pg) pg="${2:?}"; shift 2 ;;
    --pg-size) pg_size="${2:?}"; shift 2 ;;
    --rounds) rounds="${2:?}"; shift 2 ;;
    --reuse) reuse=1; shift ;;
    --srfs4) srfs4="${2:?}"; shift 2 ;;
    --dir) dir="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage ;;
    *) echo "bench: unknown option $1" >&2; usage ;;
  esac
done

[ -x "$srfs4" ] || { echo "bench: no program $srfs4 (build it, or give --srfs4 PATH)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "bench: the sqlite3 client is missing (Debian package sqlite3)" >&2; exit 2; }
if [ -n "$pg" ]; then
  command -v psql >/dev/null || { echo "bench: the psql client is missing (Debian package postgresql-client)" >&2; exit 2; }
fi
for n in ${sizes//,/ } $pg_size $rounds; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "bench: $n is not a number of employees" >&2; exit 2; }
done

if [ -z "$dir" ]; then
  dir="$(mktemp -d /tmp/srfs4-bench-XXXXXX)"
else
  mkdir -p "$dir"
fi
pg_started=""
cleanup() {
  if [ -n "$pg_started" ]; then
    "$root/scripts/pg_server.sh" stop "$pg_started/server" || true
    [ "$keep" -eq 1 ] || rm -rf "$pg_started"
  fi
  if [ "$keep" -eq 0 ]; then rm -rf "$dir"; else echo "bench: files kept in $dir" >&2; fi
}
trap cleanup EXIT

# The run the generated company is made for (see `srfs4 gen`).
concept=RTF2
from=2025-06-01
to=2026-05-31

floor_sql="SELECT ACU.EMPLEADO, AGR.AGRUPACION, SUM(ACU.VALOR * AGR.FACTOR)
  FROM ACU JOIN AGR ON AGR.CONCEPTO = ACU.CONCEPTO
 WHERE ACU.FECHA BETWEEN '$from' AND '$to'
 GROUP BY ACU.EMPLEADO, AGR.AGRUPACION;"

rows_sql="SELECT EMPLEADO, CONCEPTO, FECHA, VALOR FROM ACU;"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# query BACKEND DB SQL: one statement through the database's own client.
query() {
  if [ "$1" = sqlite ]; then sqlite3 -batch "$2" "$3"; else psql -X -q -A -t -v ON_ERROR_STOP=1 "$2" -c "$3"; fi
}

# timed_run DB OUTDIR TIMEFILE: a web run over every employee; the time
# file gets "seconds peak-kB".
timed_run() {
  /usr/bin/time -f '%e %M' -o "$3" "$srfs4" run --db "$1" --concept "$concept" --from "$from" --to "$to" \
    --web --again --out "$2" --user bench >"$2.log" 2>&1 || { echo "bench: the run failed:" >&2; cat "$2.log" >&2; exit 1; }
}

# empty_logs BACKEND DB: the log tables emptied, so that every run writes
# into tables of the same size.
empty_logs() {
  if [ "$1" = sqlite ]; then
    query "$1" "$2" "DELETE FROM RRU; DELETE FROM RRUI;" >/dev/null
  else
    query "$1" "$2" "TRUNCATE RRU, RRUI;" >/dev/null
  fi
}

rows=()
bench_one() {  # BACKEND DB EMPLOYEES
  local backend="$1" db="$2" n="$3" tag="$1-$3"
  local t0 t1 gen_s=- acu held=0
  if [ "$reuse" -eq 1 ] && { [ "$backend" != sqlite ] || [ -f "$db" ]; }; then
    held=$(query "$backend" "$db" "SELECT COUNT(*) FROM EMP;" 2>/dev/null || echo 0)
  fi
  if [ "$held" = "$n" ]; then
    echo "bench: $backend, $n employees: the company generated before" >&2
  else
    echo "bench: $backend, $n employees: generating" >&2
    t0=$(now)
    "$srfs4" gen --db "$db" --employees "$n" --seed 1 >"$dir/$tag-gen.log" 2>&1 ||
      { echo "bench: the generator failed:" >&2; cat "$dir/$tag-gen.log" >&2; exit 1; }
    t1=$(now)
    gen_s=$(elapsed "$t0" "$t1")
  fi
  acu=$(query "$backend" "$db" "SELECT COUNT(*) FROM ACU;")

  echo "bench: $backend, $n employees: floor" >&2
  if [ "$backend" = sqlite ]; then
    t0=$(now); sqlite3 -batch "$db" "$floor_sql" >/dev/null; t1=$(now)
  else
    t0=$(now); psql -X -q -A -t -v ON_ERROR_STOP=1 "$db" -c "$floor_sql" >/dev/null; t1=$(now)
  fi
  local floor_s
  floor_s=$(elapsed "$t0" "$t1")
  t0=$(now); query "$backend" "$db" "$rows_sql" >/dev/null; t1=$(now)
  local rows_s
  rows_s=$(elapsed "$t0" "$t1")

  local round
  for round in $(seq "$rounds"); do
    local out="$dir/$tag-$round"
    echo "bench: $backend, $n employees, round $round: run, tracing off" >&2
    empty_logs "$backend" "$db"
    query "$backend" "$db" "UPDATE PAR SET VALOR = '0' WHERE NOMBRE = 'RetDebug';" >/dev/null
    mkdir -p "$out-off"
    timed_run "$db" "$out-off" "$out-off.time"
    local run_s peak_kb
    read -r run_s peak_kb <"$out-off.time"

    echo "bench: $backend, $n employees, round $round: run, tracing every employee" >&2
    empty_logs "$backend" "$db"
    query "$backend" "$db" "UPDATE PAR SET VALOR = '1' WHERE NOMBRE = 'RetDebug';" >/dev/null
    mkdir -p "$out-on"
    timed_run "$db" "$out-on" "$out-on.time"
    local trace_s trace_kb
    read -r trace_s trace_kb <"$out-on.time"
    query "$backend" "$db" "UPDATE PAR SET VALOR = '0' WHERE NOMBRE = 'RetDebug';" >/dev/null

    local calculated
    calculated=$(($(wc -l <"$out-off/SRFS4bench.txt") - 1))
    rows+=("$(printf '%-10s %9s %11s %10s %8s %8s %8s %9s %9s %8s %8s %9s %10s %8s' "$backend" "$n" "$acu" \
      "$calculated" "$gen_s" "$floor_s" "$rows_s" "$run_s" "$(ratio "$run_s" "$floor_s")" \
      "$(ratio "$run_s" "$rows_s")" "$((peak_kb / 1024))" "$trace_s" "$(ratio "$trace_s" "$run_s")" \
      "$((trace_kb / 1024))")")
  done
}

for n in ${sizes//,/ }; do
  bench_one sqlite "$dir/company-$n.db" "$n"
  [ "$keep" -eq 1 ] || rm -f "$dir/company-$n.db" "$dir/company-$n.db-wal" "$dir/company-$n.db-shm"
done

if [ -n "$pg" ]; then
  if [ "$pg" = auto ]; then
    # Its own folder under /tmp: the server may run as another user, who
    # must reach it.
    pg_started="$(mktemp -d /tmp/srfs4-bench-pg-XXXXXX)"
    chmod 755 "$pg_started"
    pg="$("$root/scripts/pg_server.sh" start "$pg_started/server")"
  fi
  bench_one postgresql "$pg" "$pg_size"
fi

cores=$(nproc 2>/dev/null || echo "?")
echo
echo "srfs4 benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, $(uname -m)"
printf '%-10s %9s %11s %10s %8s %8s %8s %9s %9s %8s %8s %9s %10s %8s\n' backend employees "ACU rows" \
  calculated "gen s" "floor s" "rows s" "run s" run/floor run/rows "peak MB" "trace s" trace/run \
  "trace MB"
for r in "${rows[@]}"; do echo "$r"; done
