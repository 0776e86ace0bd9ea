#!/usr/bin/env bash
# A throwaway PostgreSQL server for the integration tests.
#   scripts/pg_server.sh start DIR   initdb into DIR, start a server that listens
#                                    only on a Unix socket in DIR, create the
#                                    database srfs4_test; prints its connection string
#   scripts/pg_server.sh stop DIR    stops it (the folder is left for the caller)
# The server refuses to run as root, so as root it runs as the postgres user.
set -euo pipefail

cmd="${1:?usage: pg_server.sh start|stop DIR}"
dir="${2:?usage: pg_server.sh start|stop DIR}"

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "srfs4: the PostgreSQL server programs are missing; install the Debian package postgresql" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -A trust -U srfs4 --no-sync >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c port=5432" start >/dev/null || {
      cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bindir/createdb" -h "$dir" -U srfs4 srfs4_test
    echo "host=$dir user=srfs4 dbname=srfs4_test"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    ;;
  *)
    echo "usage: pg_server.sh start|stop DIR" >&2; exit 2 ;;
esac
