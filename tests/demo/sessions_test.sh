#!/usr/bin/env bash
# What a program user's own sessions meet on the test cluster (QOR_PG_*), through real logins of
# two users this test makes: the first writers of one grid setup, one waiting for the other (the
# one whose row went in first owns it, the other is refused); no temporary objects; the server's
# limits of a program role (a statement time-out of its sessions, a connection limit).
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
source "$(dirname "$0")/check_lib.sh"

# until_true SQL: waits (for a minute at most) until the owner's query answers "t".
until_true() {
  local _
  for _ in $(seq 600); do
    [ "$(owner "$1")" = t ] && return 0
    sleep 0.1
  done
  return 1
}

# A number counter 0 handed out, as the program draws one for a new setup.
setup=$(owner 'SELECT "VALUE" FROM sf_counter(0)')
cleanup() {
  owner "DELETE FROM codes WHERE id = $setup; DELETE FROM numbers WHERE id = $setup;
         DELETE FROM gridsetupowners WHERE id = $setup; DELETE FROM users WHERE \"ID\" IN (9111, 9112)" >/dev/null
  for r in ss_first ss_second; do owner "DROP ROLE IF EXISTS $r" >/dev/null; done
}
cleanup
trap cleanup EXIT
out=$(owner "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES
  (9111, 'ss_first', crypt('ss_first', gen_salt('bf', 4)), 'Проба Первый'),
  (9112, 'ss_second', crypt('ss_second', gen_salt('bf', 4)), 'Проба Второй')")
expect "the users made" "$out" ""

# --- Two first writes of one grid setup. The first holds its transaction open; the second's
# write waits for it, and once the first commits it is refused: the setup and its row are the
# first writer's. The lists are named for this test alone: suites that run beside it delete the
# setups of the demo's real lists.
coproc FIRST {
  PGPASSWORD=ss_first "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U ss_first -d "$QOR_PG_DATABASE" 2>&1
}
echo "BEGIN; SELECT 'written' FROM fp_gridsetup_u(NULL, $setup, 0, 0, NULL, 'проба первого');" >&"${FIRST[1]}"
read -r -t 60 first_out <&"${FIRST[0]}"
expect "the first writer's write" "$first_out" "written"
as ss_second "SELECT fp_gridsetup_u(NULL, $setup, 0, 0, NULL, 'проба второго')" >"${TMPDIR:-/tmp}/ss_second.$$" &
second=$!
until_true "SELECT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_stat_activity a USING (pid)
             WHERE NOT l.granted AND a.usename = 'ss_second')" || fail "the second write never waited for the first"
echo "COMMIT;" >&"${FIRST[1]}"
exec {FIRST[1]}>&-
wait "$FIRST_PID" 2>/dev/null
wait "$second"
second_out=$(cat "${TMPDIR:-/tmp}/ss_second.$$")
rm -f "${TMPDIR:-/tmp}/ss_second.$$"
expect_in "the second writer" "$second_out" \
  "Недостаточно прав: настройку таблицы $setup изменяет только её владелец или администратор"
expect "the setup's owner" "$(owner "SELECT uid FROM gridsetupowners WHERE id = $setup")" 9111
expect "the setup's list" "$(owner "SELECT valc FROM codes WHERE id = $setup AND typeid = -42")" "проба первого"

# --- No temporary objects: program roles may not make them, so no filter can reach one.
expect_in "a temporary view" "$(as ss_first "CREATE TEMP VIEW v AS SELECT set_config('qor.user_id', '3', false)")" \
  "permission denied to create temporary tables in database"
expect_in "a temporary function" \
  "$(as ss_first "CREATE FUNCTION pg_temp.f() RETURNS text STABLE LANGUAGE sql AS 'SELECT pg_notify(''q'', '''')::text'")" \
  "permission denied to create temporary tables in database"
expect "TEMPORARY on the database" \
  "$(owner "SELECT has_database_privilege('ss_first', current_database(), 'TEMPORARY')")" f

# --- The limits: a program user's statements stop after a minute; past his connection limit the
# server refuses him (here a limit of none at all).
expect "a program user's time-out" "$(as ss_first "SHOW statement_timeout")" "1min"
owner "ALTER ROLE ss_second CONNECTION LIMIT 0" >/dev/null
expect_in "past the connection limit" "$(as ss_second "SELECT 1")" "too many connections for role \"ss_second\""

# --- What the cluster holds, which a program user cannot lift for his own sessions: no advisory
# lock (one session filling the server's shared lock table locks every login out), no other
# database, temporary files of at most 64 MB a session (1 GB in the cluster). His own statement time-out he may lift (the server
# lets every role set his own defaults): it is a default, not a limit.
expect_in "an advisory lock" "$(as ss_first "SELECT pg_try_advisory_lock(g) FROM generate_series(1, 3) g")" \
  "permission denied for function pg_try_advisory_lock"
expect_in "an advisory lock for the transaction" "$(as ss_first "SELECT pg_advisory_xact_lock(1)")" \
  "permission denied for function pg_advisory_xact_lock"
expect "every advisory lock function" "$(owner "SELECT count(*) FROM pg_proc WHERE proname LIKE 'pg\_%advisory%'
  AND has_function_privilege('ss_first', oid, 'EXECUTE')")" 0
for db in postgres template1; do
  expect_in "a login to $db" "$(PGPASSWORD=ss_first "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" \
    -U ss_first -d "$db" -c "SELECT 1" 2>&1)" "permission denied for database \"$db\""
  expect "TEMPORARY on $db" "$(owner "SELECT has_database_privilege('ss_first', '$db', 'TEMPORARY')")" f
done
expect "a session's temporary files" "$(as ss_first "SHOW temp_file_limit")" "64MB"
expect_in "lifting them" "$(as ss_first "SET temp_file_limit = -1")" \
  "permission denied to set parameter \"temp_file_limit\""
expect_in "lifting them for his sessions" "$(as ss_first "ALTER ROLE ss_first SET temp_file_limit = -1")" \
  "permission denied to set parameter \"temp_file_limit\""
expect_in "clearing them for his sessions" \
  "$(as ss_first "ALTER ROLE ss_first IN DATABASE $QOR_PG_DATABASE RESET temp_file_limit")" \
  "permission denied to set parameter \"temp_file_limit\""
expect "his own time-out" "$(as ss_first "ALTER ROLE ss_first IN DATABASE $QOR_PG_DATABASE SET statement_timeout = 0")" ""

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "program users' sessions: all checks passed"
