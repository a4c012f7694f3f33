#!/usr/bin/env bash
# A throw-away PostgreSQL 15 server for the tests: initdb in a temporary folder, reachable only
# through a unix socket in that folder, stopped and removed by "stop".
#   scripts/pg-test-server.sh start   -> prints the MEDI_TEST_PG value
#   scripts/pg-test-server.sh stop DIR
set -euo pipefail

PGBIN=/usr/lib/postgresql/15/bin
PORT=${MEDI_TEST_PG_PORT:-55432}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "${1:-}" in
  start)
    dir=$(mktemp -d /tmp/medi-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    as_pg "$PGBIN/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    as_pg "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -p $PORT -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null
    echo "host=$dir port=$PORT user=postgres"
    ;;
  stop)
    dir=${2:?folder}
    case "$dir" in /tmp/medi-pg.*) ;; *) echo "refusing to remove $dir" >&2; exit 1 ;; esac
    as_pg "$PGBIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
