#!/usr/bin/env bash
# The test cluster (QOR_PG_*) is closed to another local user: it listens on no TCP address, and
# "nobody" connects neither over its socket nor over TCP, with or without the demo's passwords (each
# the login name), nor reads its files. The checks as another user run as root (runuser); without
# root they are skipped (77) after the TCP check; without a cluster all are.
set -uo pipefail
psql=$1
if [ -z "${QOR_PG_DIR:-}" ] || [ -z "${QOR_PG_PORT:-}" ]; then
  echo "No PostgreSQL test cluster (QOR_PG_* unset): skipped."
  exit 77
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Nothing answers on the loopback at the cluster's port, for this user either.
if (exec 3<>"/dev/tcp/127.0.0.1/$QOR_PG_PORT") 2>/dev/null; then
  fail "something listens on 127.0.0.1:$QOR_PG_PORT"
fi
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
  [ "$failures" -gt 0 ] && exit 1
  echo "Not run as root (or no user nobody): the checks as another local user are skipped."
  exit 77
fi
as_nobody() { (cd / && runuser -u nobody -- "$@"); }
su=$(stat -c %U "$QOR_PG_DIR")
[ "$(stat -c %a "$QOR_PG_DIR")" = 700 ] || fail "the cluster folder is not owner-only: $(stat -c %a "$QOR_PG_DIR")"
for role in "$su" postgres qor; do
  out=$(as_nobody "$psql" -X -w -h "$QOR_PG_DIR" -p "$QOR_PG_PORT" -U "$role" -d postgres \
        -c "COPY (SELECT 1) TO PROGRAM 'id'" 2>&1) && fail "nobody connected over the socket as $role: $out"
  out=$(as_nobody "$psql" -X -w -h 127.0.0.1 -p "$QOR_PG_PORT" -U "$role" -d postgres -c "SELECT 1" 2>&1) &&
    fail "nobody connected over TCP as $role without a password: $out"
done
# The demo's users with their demo passwords, as another user would try them.
for role in kwt admin petrov; do
  for host in 127.0.0.1 "$QOR_PG_DIR"; do
    out=$(as_nobody env PGPASSWORD="$role" "$psql" -X -w -h "$host" -p "$QOR_PG_PORT" -U "$role" -d qor \
          -c "SELECT 1" 2>&1) && fail "nobody connected to $host as $role with the demo password: $out"
  done
done
for f in "$QOR_PG_DIR/server.log" "$QOR_PG_DIR/data/postgresql.conf"; do
  as_nobody cat "$f" >/dev/null 2>&1 && fail "nobody reads $f"
done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "test cluster closed to other users: all checks passed"
