#!/usr/bin/env bash
# The test cluster (QOR_PG_*) is closed to another local user: its server listens on no TCP
# address, and "nobody" connects not over its socket, with or without the demo's passwords (each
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
# The cluster's own server listens on no TCP address: none of its sockets is a listening TCP one.
# (Whatever else listens on the port's number, another server of the machine, is not ours to judge.)
pid=$(head -n 1 "$QOR_PG_DIR/data/postmaster.pid" 2>/dev/null)
if ! [[ $pid =~ ^[0-9]+$ ]] || [ ! -d "/proc/$pid/fd" ]; then
  fail "the cluster's server process is not found through $QOR_PG_DIR/data/postmaster.pid"
else
  inodes=$(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | sed 's/[^0-9]//g' | sort -u)
  [ -n "$inodes" ] || fail "the cluster's server (pid $pid) shows no socket at all: its descriptors cannot be read"
  # /proc/net/tcp{,6}: the state is the 4th field (0A: listening), the socket's inode the 10th.
  listening=$(awk '$4 == "0A" { print $10 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | sort -u)
  both=$(comm -12 <(printf '%s\n' "$inodes") <(printf '%s\n' "$listening") | grep -c .)
  [ "$both" -eq 0 ] || fail "the cluster's server (pid $pid) listens on $both TCP socket(s)"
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
done
# The demo's users with their demo passwords, as another user would try them.
for role in kwt admin petrov; do
  out=$(as_nobody env PGPASSWORD="$role" "$psql" -X -w -h "$QOR_PG_DIR" -p "$QOR_PG_PORT" -U "$role" -d qor \
        -c "SELECT 1" 2>&1) && fail "nobody connected over the socket as $role with the demo password: $out"
done
for f in "$QOR_PG_DIR/server.log" "$QOR_PG_DIR/data/postgresql.conf"; do
  as_nobody cat "$f" >/dev/null 2>&1 && fail "nobody reads $f"
done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "test cluster closed to other users: all checks passed"
