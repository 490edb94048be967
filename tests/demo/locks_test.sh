#!/usr/bin/env bash
# One program user cannot fill the server's shared lock table (test cluster QOR_PG_*, real logins
# of users this test makes). Every open savepoint that wrote holds a lock on its transaction id
# until the transaction ends; before the bound, one session of nested savepoints reached ten
# thousand of them, and every other login failed with "FATAL: out of shared memory". The probe:
# nested savepoints each with a write every user may make (his own working date), one session,
# then twenty at once held idle in their transactions, then an administrator's own statements on
# a table he writes directly; meanwhile another user logs in and writes.
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
source "$(dirname "$0")/check_lib.sh"

work=$(mktemp -d)
held=()
release() {
  local p
  for p in "${held[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${held[@]}"; do wait "$p" 2>/dev/null; done
  held=()
}
cleanup() {
  release
  owner "DELETE FROM sessiondates WHERE userid IN (9131, 9132, 9133); DELETE FROM report_copies WHERE batch = 'lk';
         DELETE FROM users WHERE \"ID\" IN (9131, 9132, 9133)" >/dev/null
  for r in lk_attacker lk_victim lk_admin; do owner "DROP ROLE IF EXISTS $r" >/dev/null; done
  rm -rf "$work"
}
cleanup
work=$(mktemp -d)
trap cleanup EXIT
expect "the users made" "$(owner "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\", \"ISADMIN\") VALUES
  (9131, 'lk_attacker', crypt('lk_attacker', gen_salt('bf', 4)), 'Проба Нападающий', false),
  (9132, 'lk_victim', crypt('lk_victim', gen_salt('bf', 4)), 'Проба Другой', false),
  (9133, 'lk_admin', crypt('lk_admin', gen_salt('bf', 4)), 'Проба Администратор', true)")" ""

# hold NAME USER COUNT WRITE [LAST]: a session of USER opens COUNT nested savepoints, each with
# WRITE, then runs LAST, says "held" and stays idle in its transaction until released (its errors
# in NAME.err).
hold() {
  local name=$1 user=$2 count=$3 write=$4 last=${5:-} i
  mkfifo "$work/$name.in"
  PGPASSWORD="$user" "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$user" \
    -d "$QOR_PG_DATABASE" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
  held+=($!)
  {
    echo "BEGIN;"
    for ((i = 0; i < count; i++)); do echo "SAVEPOINT s$i; $write"; done
    echo "$last"
    echo '\echo held'
    exec sleep 600
  } >"$work/$name.in" &
  held+=($!)
}
# until_held NAME...: waits (three minutes at most) until each session said "held".
until_held() {
  local name _
  for name in "$@"; do
    for _ in $(seq 1800); do
      grep -q '^held$' "$work/$name.out" 2>/dev/null && break
      sleep 0.1
    done
    grep -q '^held$' "$work/$name.out" || fail "session $name never got through its savepoints: $(head -c 300 "$work/$name.err")"
  done
}
xid_locks() {
  owner "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
          WHERE l.locktype = 'transactionid' AND a.usename = '$1'"
}
# The other user's login and write while the sessions hold what they hold.
victim_writes() {
  expect "$1: another user's login and write" \
    "$(as lk_victim "SELECT \"USERID\" FROM fp_session_u(current_date)")" 9132
}
refusal="Слишком много открытых точек сохранения с изменениями в одной транзакции (не более 64)"
own_date='SELECT count(*) FROM fp_session_u(current_date) \g /dev/null'

# --- One session, through a procedure every user may call, and an administrator's, through
# statements of his own on a table he writes directly: the bound stops each, and says why.
# one_session NAME USER WRITE
one_session() {
  hold "$1" "$2" 200 "$3"
  until_held "$1"
  got=$(xid_locks "$2")
  [ "$got" -le 64 ] || fail "$1: one session holds $got transaction-id locks (bound 64)"
  expect_in "$1: the refusal" "$(cat "$work/$1.err")" "$refusal"
  victim_writes "$1"
  release
}
one_session one lk_attacker "$own_date"
# The guard keeps what it counted in a temporary sequence of the session, which DISCARD TEMP drops.
one_session discard lk_attacker "DISCARD TEMP; $own_date"
one_session admin lk_admin "UPDATE aliases SET \"NAME\" = \"NAME\" WHERE \"ROOTID\" = 'QOR';"

# --- Savepoints opened with no write: the first write beneath them would give every one an id
# at once. It is refused before it gives them, so the session holds no more than the bound.
hold deep lk_attacker 2000 "" "$own_date"
until_held deep
got=$(xid_locks lk_attacker)
[ "$got" -le 64 ] || fail "deep: 2000 savepoints then one write hold $got transaction-id locks (bound 64)"
expect_in "deep: the refusal" "$(cat "$work/deep.err")" "$refusal"
victim_writes deep
release

# --- Twenty sessions at once (his connection limit), each as far as it gets, all held idle; each
# writes rows of its own (the copies a report makes, which users insert with plain statements),
# so none waits for another.
copy="INSERT INTO report_copies (batch, num, name, amount) VALUES ('lk', 1, 'проба', 0);"
for n in $(seq 20); do hold "many$n" lk_attacker 600 "$copy"; done
until_held $(for n in $(seq 20); do echo "many$n"; done)
got=$(xid_locks lk_attacker)
[ "$got" -le $((20 * 64)) ] || fail "twenty sessions hold $got transaction-id locks (bound 20 x 64)"
victim_writes "twenty sessions"
expect "twenty sessions: another user's login" "$(as lk_victim "SELECT current_user")" lk_victim
release

# --- Another table: every table of the demo carries the write guard that holds the bound.
expect "tables without the write guard" "$(owner "SELECT string_agg(c.relname, ', ') FROM pg_class c
  WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')
    AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'zz_write_guard')")" ""

# --- The program's own road: a transaction of many statements, each in a savepoint of its own
# that the next releases (as the driver runs them), is not bounded by the count of its writes.
out=$( {
  echo "BEGIN;"
  for ((i = 0; i < 300; i++)); do echo "SAVEPOINT p; $own_date"; echo "RELEASE SAVEPOINT p;"; done
  echo "COMMIT;"
} | PGPASSWORD=lk_victim "$psql" -X -q -tA -w -v ON_ERROR_STOP=1 -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" \
    -U lk_victim -d "$QOR_PG_DATABASE" 2>&1)
expect "three hundred released savepoints in one transaction" "$out" ""

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the lock table against one program user: all checks passed"
