#!/usr/bin/env bash
# A program user's database role follows him, seen through real logins on the test cluster
# (QOR_PG_*): a deleted user (an administrator) cannot log in and is in no group; a renamed one
# logs in with his password under the new name only; "qor_admins" follows "ISADMIN" and "ACTIVE".
# The users are made and removed by the owner, as an administrator's writes reach the table.
# Skipped (77) without a cluster.
set -uo pipefail
psql=$1
source "$(dirname "$0")/check_lib.sh"

# login NAME PASSWORD: the user's own connection; prints what the server answered.
login() {
  PGPASSWORD="$2" "$psql" -X -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$1" -d "$QOR_PG_DATABASE" \
    -c "SELECT 'in as ' || session_user" 2>&1
}
# groups NAME: the groups the role is a member of, or "no role".
groups() {
  owner "SELECT coalesce((SELECT string_agg(g.rolname, ',' ORDER BY g.rolname) FROM pg_auth_members a
           JOIN pg_roles g ON g.oid = a.roleid WHERE a.member = r.oid), '') FROM pg_roles r
           WHERE r.rolname = '$1' UNION ALL SELECT 'no role' WHERE NOT EXISTS
           (SELECT 1 FROM pg_roles WHERE rolname = '$1')"
}
# as_kwt SQL: the built-in administrator's own connection (a program administrator, no server rights).
as_kwt() {
  PGPASSWORD=kwt "$psql" -X -q -tA -w -v ON_ERROR_STOP=1 -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U kwt \
    -d "$QOR_PG_DATABASE" -c "$1" 2>&1
}
cleanup() {
  owner "DELETE FROM users WHERE \"ID\" IN (9101, 9102, 9103, 9104, 9105)" >/dev/null
  owner "REVOKE ALL ON DATABASE \"$QOR_PG_DATABASE\" FROM rf_new" >/dev/null
  for r in rf_admin rf_old rf_new rf_stranger rf_first rf_race rf.race; do owner "DROP ROLE IF EXISTS $r" >/dev/null; done
}
cleanup
trap cleanup EXIT

# Each password is the login name: the role is made with it.
out=$(owner "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\", \"ISADMIN\") VALUES
  (9101, 'rf_admin', crypt('rf_admin', gen_salt('bf', 4)), 'Проба Админ', true),
  (9102, 'rf_old', crypt('rf_old', gen_salt('bf', 4)), 'Проба Старое', false)")
expect "the users made" "$out" ""
expect "an administrator logs in" "$(login rf_admin rf_admin)" "in as rf_admin"
expect "an administrator's groups" "$(groups rf_admin)" "qor_admins,qor_roles,qor_users"

# The administrator flag, taken and given back, and a deactivated user.
owner "UPDATE users SET \"ISADMIN\" = false WHERE \"ID\" = 9101" >/dev/null
expect "no longer an administrator" "$(groups rf_admin)" "qor_roles,qor_users"
owner "UPDATE users SET \"ISADMIN\" = true WHERE \"ID\" = 9101" >/dev/null
expect "an administrator again" "$(groups rf_admin)" "qor_admins,qor_roles,qor_users"
owner "UPDATE users SET \"ACTIVE\" = false WHERE \"ID\" = 9101" >/dev/null
expect "a deactivated administrator" "$(groups rf_admin)" "qor_roles"
owner "UPDATE users SET \"ACTIVE\" = true WHERE \"ID\" = 9101" >/dev/null

# Deleted: no login, no group, no role.
owner "DELETE FROM users WHERE \"ID\" = 9101" >/dev/null
out=$(login rf_admin rf_admin)
[[ $out == *"password authentication failed"* ]] || fail "a deleted user logs in: $out"
expect "a deleted administrator's role" "$(groups rf_admin)" "no role"

# Renamed: the old name is refused, the new one takes the same password.
expect "before the rename" "$(login rf_old rf_old)" "in as rf_old"
owner "UPDATE users SET \"UNAME\" = 'RF_New' WHERE \"ID\" = 9102" >/dev/null
out=$(login rf_old rf_old)
[[ $out == *"password authentication failed"* ]] || fail "the old name logs in after the rename: $out"
expect "the new name with the old password" "$(login rf_new rf_old)" "in as rf_new"
expect "the renamed user's groups" "$(groups rf_new)" "qor_roles,qor_users"

# A rename onto a role the server already has is refused, and nothing changes.
out=$(owner "UPDATE users SET \"UNAME\" = 'qor_admins' WHERE \"ID\" = 9102")
[[ $out == *'Имя "qor_admins" уже носит роль сервера: выберите другое имя'* ]] ||
  fail "a rename onto a server role: $out"
expect "the user after a refused rename" "$(owner "SELECT \"UNAME\" FROM users WHERE \"ID\" = 9102")" "RF_New"

# A program administrator cannot take a server role over: neither another user's (a name with
# blanks around it, made an administrator) nor one the program did not make; the password
# procedure does not reach such a role either.
out=$(as_kwt "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\", \"ISADMIN\") VALUES
  (9103, ' petrov', crypt('x', gen_salt('bf', 4)), 'Двойник', true)")
[[ $out == *'Имя "petrov" уже носит другой пользователь программы: выберите другое имя'* ]] ||
  fail "kwt adds \" petrov\": $out"
expect "petrov's groups" "$(groups petrov)" "qor_roles,qor_users"
owner "CREATE ROLE rf_stranger NOLOGIN" >/dev/null
out=$(as_kwt "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\", \"FULLNAME\") VALUES
  (9103, 'RF_Stranger', crypt('x', gen_salt('bf', 4)), 'Чужой')")
[[ $out == *'Имя "RF_Stranger" уже носит роль сервера: выберите другое имя'* ]] || fail "kwt adds a foreign role: $out"
out=$(as_kwt "UPDATE users SET \"UNAME\" = 'rf_stranger' WHERE \"ID\" = 9102")
[[ $out == *'Имя "rf_stranger" уже носит роль сервера: выберите другое имя'* ]] || fail "kwt renames onto a foreign role: $out"
expect "the foreign role's groups" "$(groups rf_stranger)" ""
# A row whose role was made elsewhere (here: the server's owner made it anew under the name).
owner "DROP ROLE rf_new; CREATE ROLE rf_new LOGIN PASSWORD 'theirs';
       GRANT CONNECT ON DATABASE \"$QOR_PG_DATABASE\" TO rf_new" >/dev/null
out=$(as_kwt "SELECT * FROM sp_changepassword('rf_new', 'rf_old', 'новый')")
[[ $out == *'Роль сервера "rf_new" создана не программой: её пароль программа не меняет'* ]] ||
  fail "kwt changes a foreign role's password: $out"
expect "the foreign role keeps its password" "$(login rf_new theirs)" "in as rf_new"
owner "DELETE FROM users WHERE \"ID\" = 9102" >/dev/null
expect "a deleted user's foreign role stays" "$(groups rf_new)" ""

# --- New names one at a time: a rename that reads as a name another administrator is adding, still
# uncommitted, waits for him and is then refused; before, each missed the other's row.
expect "the first user" "$(owner "INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\") VALUES
  (9104, 'rf_first', crypt('rf_first', gen_salt('bf', 4)))")" ""
coproc ADDER {
  PGPASSWORD="$QOR_PG_PASSWORD" "$psql" -X -q -tA -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$QOR_PG_USER" \
    -d "$QOR_PG_DATABASE" 2>&1
}
echo "BEGIN; INSERT INTO users (\"ID\", \"UNAME\", \"UPASS\") VALUES (9105, 'rf_race', crypt('rf_race', gen_salt('bf', 4))); SELECT 'added';" >&"${ADDER[1]}"
read -r -t 60 added <&"${ADDER[0]}"
expect "the adder's insert" "$added" added
owner "UPDATE users SET \"UNAME\" = 'rf.race' WHERE \"ID\" = 9104" >"${TMPDIR:-/tmp}/rf_rename.$$" &
renamer=$!
waited=no
for _ in $(seq 100); do
  if [ "$(owner "SELECT EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted AND locktype = 'advisory')")" = t ]; then
    waited=yes
    break
  fi
  kill -0 "$renamer" 2>/dev/null || break
  sleep 0.1
done
expect "the rename waits for the insert" "$waited" yes
echo "COMMIT;" >&"${ADDER[1]}"
exec {ADDER[1]}>&-
wait "$ADDER_PID" 2>/dev/null
wait "$renamer"
expect_in "the rename after the insert" "$(cat "${TMPDIR:-/tmp}/rf_rename.$$")" \
  'Имя "rf.race" читается как имя пользователя "rf_race": выберите другое имя'
rm -f "${TMPDIR:-/tmp}/rf_rename.$$"
expect "the names" "$(owner "SELECT string_agg(\"UNAME\", ',' ORDER BY \"ID\") FROM users WHERE \"ID\" IN (9104, 9105)")" \
  "rf_first,rf_race"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "roles follow the users: all checks passed"
