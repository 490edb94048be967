#!/usr/bin/env bash
# What a program role may run on the test cluster (QOR_PG_*): every routine that is neither STABLE
# nor IMMUTABLE and every language a program role can use is named by demo/allowed.sql with its
# reason; the doors that were open before are tried through real logins of two users this test
# makes (large objects, the lock table they filled, a DO block, a role's own defaults).
#   allowlist_test.sh PSQL ALLOWED-SQL
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
allowed=$2
source "$(dirname "$0")/check_lib.sh"
owner() {
  PGPASSWORD="$QOR_PG_PASSWORD" "$psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" \
    -U "$QOR_PG_USER" -d "$QOR_PG_DATABASE" "$@" 2>&1
}

cleanup() {
  owner -c "DELETE FROM users WHERE \"ID\" IN (9121, 9122)" >/dev/null
  # What a role made where the list did not yet hold (large objects) goes with it.
  for r in al_first al_second; do
    owner -c "DO \$\$BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$r') THEN
                GRANT $r TO CURRENT_USER; DROP OWNED BY $r; END IF; END\$\$" -c "DROP ROLE IF EXISTS $r" >/dev/null
  done
}
cleanup
trap cleanup EXIT
expect "the users made" "$(owner -c "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES
  (9121, 'al_first', crypt('al_first', gen_salt('bf', 4)), 'Проба Первый'),
  (9122, 'al_second', crypt('al_second', gen_salt('bf', 4)), 'Проба Второй')")" ""

# --- The list: what any program role (the groups, every role the program made) can run or use
# and the list does not name. A routine no statement can call needs no name (an "internal"
# argument, a trigger or handler it returns), nor a definer procedure of the demo's own (the
# rights test knows the class of each).
unnamed=$({ cat "$allowed"; cat <<'SQL'; } | owner -f -
WITH program_roles AS (
  SELECT oid FROM pg_roles WHERE rolname IN ('qor_users', 'qor_admins')
  UNION SELECT m.member FROM pg_auth_members m WHERE m.roleid = 'qor_roles'::regrole)
SELECT 'routine ' || n.nspname || '.' || p.proname
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE EXISTS (SELECT 1 FROM program_roles r WHERE has_function_privilege(r.oid, p.oid, 'EXECUTE'))
   AND pg_temp.unlisted_routine(p.oid)
UNION
SELECT 'language ' || l.lanname FROM pg_language l
 WHERE EXISTS (SELECT 1 FROM program_roles r WHERE has_language_privilege(r.oid, l.oid, 'USAGE'))
   AND pg_temp.unlisted_language(l.oid)
ORDER BY 1;
SQL
)
expect "what a program role can run and the list does not name" "$unnamed" ""
# Every entry has its reason, and names something that is there.
expect "entries without a reason or object" "$({ cat "$allowed"; cat <<'SQL'; } | owner -f -
SELECT a.kind || ' ' || a.name FROM pg_temp.allowed a
 WHERE btrim(a.reason) = ''
    OR a.kind = 'routine' AND NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                                           WHERE n.nspname || '.' || p.proname = a.name)
    OR a.kind = 'language' AND NOT EXISTS (SELECT 1 FROM pg_language l WHERE l.lanname = a.name)
    OR a.kind = 'setting' AND NOT EXISTS (SELECT 1 FROM pg_settings s WHERE lower(s.name) = lower(a.name))
    OR a.kind NOT IN ('routine', 'language', 'setting');
SQL
)" ""

# --- Large objects: none made, stored, read or removed by a program role.
for call in "lo_create(0)" "lo_creat(-1)" "lo_from_bytea(0, 'x')" "lo_unlink(1)" "lo_import('/etc/hostname')" \
    "lo_open(1, 131072)" "lo_put(1, 0, 'x')" "lo_get(1)" "loread(0, 1)" "lo_truncate(0, 0)"; do
  expect_in "a large object: $call" "$(as al_first "SELECT $call")" \
    "permission denied for function ${call%%(*}"
done
expect "large objects stored" "$(owner -c "SELECT count(*) FROM pg_largeobject_metadata
  WHERE lomowner IN ('al_first'::regrole, 'al_second'::regrole)")" 0

# The lock table they filled: one user made and removed thousands in one transaction, a lock each
# until it ended; while it stayed open another user's login failed ("out of shared memory"). Here
# in steps of a thousand, then of a hundred, ten and one, each under a savepoint, so the table
# fills to its last place and the locks of the steps that went through stay held.
coproc FILL {
  PGPASSWORD=al_first "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U al_first -d "$QOR_PG_DATABASE" 2>&1
}
{
  echo "BEGIN;"
  for step in 1000 100 10 1; do
    for _ in $(seq 20); do
      printf '%s\n' "SAVEPOINT s;" "SELECT count(lo_unlink(lo_create(0))) FROM generate_series(1, $step);" \
        '\if :ERROR' "ROLLBACK TO s;" '\else' "RELEASE s;" '\endif'
    done
  done
  echo "SELECT 'held';"
} >&"${FILL[1]}"
fill_out=
while read -r -t 100 line <&"${FILL[0]}"; do
  [ "$line" = held ] && break
  fill_out+="$line"$'\n'
done
expect_in "filling the lock table" "$fill_out" "permission denied for function lo_"
expect "another user's login meanwhile" "$(as al_second "SELECT \"ID\" FROM xp_user('al_second', 'al_second', 0, '')")" 9122
echo "ROLLBACK;" >&"${FILL[1]}"
exec {FILL[1]}>&-
wait "$FILL_PID" 2>/dev/null

# --- No other door of the same kind: notifications, messages into the write-ahead log, a snapshot
# file, a statement run from inside a function, a DO block (RAISE LOG wrote to the server's log).
for call in "pg_notify('q', 'x')" "pg_logical_emit_message(true, 'p', 'x')" "pg_export_snapshot()" \
    "query_to_xml('SELECT 1', true, true, '')" "ts_stat('SELECT NULL::tsvector')" \
    "pg_advisory_lock(1)" "pg_create_logical_replication_slot('s', 'test_decoding')"; do
  expect_in "$call" "$(as al_first "SELECT $call")" "permission denied for function ${call%%(*}"
done
expect_in "a DO block" "$(as al_first "DO \$\$BEGIN RAISE LOG 'x'; END\$\$")" \
  "permission denied for language plpgsql"
expect_in "a DO block in another language" "$(as al_first "DO LANGUAGE sql \$\$SELECT 1\$\$")" \
  "language \"sql\" does not support inline code execution"
expect_in "a function in plpgsql" "$(as al_first "CREATE FUNCTION public.f() RETURNS int LANGUAGE plpgsql AS 'BEGIN RETURN 1; END'")" \
  "permission denied for"

# --- A role's own defaults: what the list does not accept, the load clears (here the part of the
# load that follows a user, which the load runs for every one); the accepted ones stay.
expect "his own defaults" "$(as al_first "ALTER ROLE al_first SET debug_print_plan = on;
  ALTER ROLE al_first IN DATABASE $QOR_PG_DATABASE SET work_mem = '4GB';
  ALTER ROLE al_first IN DATABASE $QOR_PG_DATABASE SET statement_timeout = 0;
  ALTER ROLE al_first SET DateStyle = 'German'")" ""
expect "the load's part for him" "$(owner -c "SELECT sf_user_role_sync(u) FROM users u WHERE u.\"ID\" = 9121")" ""
expect "his defaults after a load" "$(owner -c "SELECT coalesce(d.datname, '*') || ':' || array_to_string(s.setconfig, ',')
  FROM pg_db_role_setting s LEFT JOIN pg_database d ON d.oid = s.setdatabase
 WHERE s.setrole = 'al_first'::regrole ORDER BY 1")" "*:DateStyle=German
$QOR_PG_DATABASE:statement_timeout=1min,temp_file_limit=64MB"
expect "his sessions' plan logging" "$(as al_first "SHOW debug_print_plan")" "off"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "what a program role may run: all checks passed"
