#!/usr/bin/env bash
# A throwaway PostgreSQL server for the integration tests.
#   scripts/pg_server.sh start DIR   initdb into DIR, start a server that listens
#                                    only on a Unix socket in DIR, create the
#                                    database srfs4_test; prints its connection string
#   scripts/pg_server.sh stop DIR    stops it (the folder is left for the caller)
# The superuser srfs4 connects without a password. Members of the role
# srfs4_password_users must give theirs (SCRAM), so that a test can try a
# wrong one. The server refuses to run as root, so as root it runs as the
# postgres user.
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
    dir="$(cd "$dir" && pwd)"
    # The socket's path must fit in a sockaddr_un.
    if [ "${#dir}" -gt 90 ]; then
      echo "srfs4: the folder $dir is too long a path for the server's socket" >&2; exit 1
    fi
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres "$dir"
      # The postgres user must reach the folder (mktemp makes its parents private).
      if ! runuser -u postgres -- test -x "$dir"; then
        echo "srfs4: the postgres user cannot reach $dir; use a folder under /tmp" >&2; exit 1
      fi
    fi
    as_owner "$bindir/initdb" -D "$dir/data" -A trust -U srfs4 --no-sync -E UTF8 --locale=C \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # First match wins: the password users before the trusted rest.
    as_owner sh -c "printf '%s\n' 'local all +srfs4_password_users scram-sha-256' \
      'local all all trust' >'$dir/data/pg_hba.conf'"
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off \
          -c synchronous_commit=off -c full_page_writes=off -c port=5432 -c max_connections=200" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bindir/createdb" -h "$dir" -U srfs4 srfs4_test
    as_owner "$bindir/psql" -h "$dir" -U srfs4 -d srfs4_test -q -v ON_ERROR_STOP=1 \
      -c "CREATE ROLE srfs4_password_users NOLOGIN" >/dev/null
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
