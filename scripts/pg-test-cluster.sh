#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the tests.
#   pg-test-cluster.sh start       prints shell assignments (QOR_PG_DIR, QOR_PG_PORT, QOR_PG_CONN ...)
#   pg-test-cluster.sh stop DIR    stops the server and removes its folder
# The server listens on no TCP address, only on a socket inside its owner-only folder (0700):
# QOR_PG_HOST is that folder, which libpq and the connection text's "HostName=" take as a host.
# It refuses to run as root, so under root initdb and the server run as the unprivileged
# "postgres" user. Only that OS user administers the cluster (peer); "qor" owns the demo's
# objects and logs in with a random password of this run, as the demo's users (roles of their
# own) do with theirs, all over the socket that only the folder's owner (and root) can reach.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/pg-common.sh
. "$root/scripts/pg-common.sh"

# The socket's name carries a port number; the folder is private, so any one serves.
port=5432

start() {
  local dir pass log su
  # Nothing of the cluster (its folder, socket, logs) is open to another local user.
  umask 077
  dir=$(mktemp -d /tmp/qor-pg.XXXXXX)
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  pass="qor-test-$RANDOM$RANDOM$RANDOM"
  log="$dir/server.log"
  # The superuser bears the name of the server's own OS user, who alone reaches it (peer).
  su=$(as_owner id -un)

  as_owner "$bin/initdb" -D "$dir/data" -U "$su" -A peer -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || fail "$dir" "$dir/initdb.log"
  # The server's OS user administers over the private socket; every other login is a role with a
  # password, over the same socket. Nothing is accepted over TCP (and nothing listens there).
  cat >"$dir/data/pg_hba.conf" <<HBA
local all $su peer
local all all scram-sha-256
HBA
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/data/pg_hba.conf"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$log" -w -t 60 \
    -o "-c listen_addresses='' -p $port -k $dir $server_limits -c unix_socket_permissions=0700 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" start >/dev/null \
    || fail "$dir" "$log"
  as_owner chmod 600 "$log"

  # The owner of the demo's objects; its password reaches psql on standard input only.
  as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U "$su" -d postgres -f - >/dev/null <<SQL \
    || fail "$dir" "$log"
CREATE ROLE qor LOGIN CREATEROLE PASSWORD '$pass';
SQL
  create_qor_database as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U "$su" \
    2>>"$log" || fail "$dir" "$log"
  close_cluster as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U "$su" \
    2>>"$log" || fail "$dir" "$log"
  if [ -f "$root/demo/schema.sql" ]; then
    PGPASSWORD="$pass" "$root/scripts/load-demo.sh" -h "$dir" -p "$port" -U qor -d qor \
      >"$dir/schema.log" 2>&1 || fail "$dir" "$dir/schema.log"
  fi

  echo "QOR_PG_DIR=$dir"
  echo "QOR_PG_HOST=$dir"
  echo "QOR_PG_PORT=$port"
  echo "QOR_PG_DATABASE=qor"
  echo "QOR_PG_USER=qor"
  echo "QOR_PG_PASSWORD=$pass"
  echo "QOR_PG_CONN='HostName=$dir;Port=$port;Database=qor;User=qor;Password=$pass;Protocol=postgresql'"
}

stop() {
  local dir=${1:-}
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  if [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

# A start that fails shows its log and leaves no folder behind.
fail() {
  cat "$2" >&2
  stop "$1"
  exit 1
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
