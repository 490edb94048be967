#!/usr/bin/env bash
# The test cluster (QOR_PG_*) is closed to another local user: "nobody" neither connects over its
# socket nor over TCP without a password, nor reads its files. Run as root (runuser); skipped (77)
# otherwise or without a cluster.
set -uo pipefail
psql=$1
if [ -z "${QOR_PG_DIR:-}" ] || [ -z "${QOR_PG_PORT:-}" ]; then
  echo "No PostgreSQL test cluster (QOR_PG_* unset): skipped."
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
  echo "Not run as root (or no user nobody): the checks as another local user are skipped."
  exit 77
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
as_nobody() { (cd / && runuser -u nobody -- "$@"); }
su=$(stat -c %U "$QOR_PG_DIR")
[ "$(stat -c %a "$QOR_PG_DIR")" = 700 ] || fail "the cluster folder is not owner-only: $(stat -c %a "$QOR_PG_DIR")"
for role in "$su" postgres qor; do
  out=$(as_nobody "$psql" -X -w -h "$QOR_PG_DIR" -p "$QOR_PG_PORT" -U "$role" -d postgres \
        -c "COPY (SELECT 1) TO PROGRAM 'id'" 2>&1) && fail "nobody connected over the socket as $role: $out"
  out=$(as_nobody "$psql" -X -w -h 127.0.0.1 -p "$QOR_PG_PORT" -U "$role" -d postgres -c "SELECT 1" 2>&1) &&
    fail "nobody connected over TCP as $role without a password: $out"
done
for f in "$QOR_PG_DIR/server.log" "$QOR_PG_DIR/data/postgresql.conf"; do
  as_nobody cat "$f" >/dev/null 2>&1 && fail "nobody reads $f"
done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "test cluster closed to other users: all checks passed"
