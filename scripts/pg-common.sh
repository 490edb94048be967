# Sourced by the scripts that run a PostgreSQL 15 server of their own.
bin=/usr/lib/postgresql/15/bin

# Options of every server the scripts start. The shared lock table holds max_locks_per_transaction
# times the server's processes (about 125,000 locks for its 100 connections, 43 MB of shared
# memory more than the default 64): room for every connection at once to hold a lock on each
# relation of the demo's database (about 600) and the 64 transaction ids its open savepoints may
# hold (the write guard in demo/sql/90-rights.sql refuses more), so no session fills it and locks
# the other logins out.
server_limits="-c max_locks_per_transaction=1024"

# The server refuses to run as root: under root, initdb and the server run as "postgres".
as_owner() {
  if [ "$EUID" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Creates the database "qor" owned by the role "qor" with a Russian dictionary order ("Ёлки" beside
# "Ель", not after "Я" as bytes would put it): ICU's "ru-RU" where the server has it, else the
# system's ru_RU.UTF-8 locale, made here when it is missing and we may.
#   create_qor_database PSQL-COMMAND...   (the psql command that reaches the server as its superuser)
create_qor_database() {
  local clause
  clause=$(russian_collation "$@") || return 1
  "$@" -d postgres -c "CREATE DATABASE qor OWNER qor ENCODING 'UTF8' TEMPLATE template0 $clause;" >/dev/null
}

has_russian_locale() { locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; }

# The CREATE DATABASE clause of the Russian sort order; a message and a failure when there is none.
russian_collation() {
  local icu
  icu=$("$@" -d postgres -At -c "SELECT 1 FROM pg_collation WHERE collprovider = 'i' AND collname = 'ru-RU-x-icu'") \
    || return 1
  if [ "$icu" = 1 ]; then
    echo "LOCALE_PROVIDER icu ICU_LOCALE 'ru-RU'"
    return 0
  fi
  # A server built without ICU: the C library's locale, generated from the "locales" package's sources.
  if ! has_russian_locale && [ "$EUID" -eq 0 ] && command -v localedef >/dev/null; then
    localedef -i ru_RU -c -f UTF-8 ru_RU.UTF-8 >/dev/null 2>&1 || true
  fi
  if has_russian_locale; then
    echo "LOCALE 'ru_RU.UTF-8'"
    return 0
  fi
  echo "No Russian sort order for the database: the PostgreSQL server has no ICU collation \"ru-RU\" and" \
    "the system has no ru_RU.UTF-8 locale. As root run: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" \
    "(package \"locales\"), then start again." >&2
  return 1
}

# What the cluster itself holds for every program role, which no ordinary role can lift for his own
# sessions: a temporary file of one session stops at 1 GB (a sort or hash spilling to disk), no
# database but the demo's takes a connection or a temporary object from anyone the server does not
# allow by name, and in the demo's database no program role runs a routine that writes, locks,
# stores, notifies or logs, nor uses a language, unless demo/allowed.sql keeps it with its reason:
# EXECUTE and USAGE are taken from PUBLIC and left to the database's owner (the load writes its
# functions in plpgsql; the checks lend it to the program roles for their own helpers). Among what
# goes: the advisory locks and the large objects (a session holding a lock for each filled the
# server's shared lock table, and every other login was refused), pg_notify, DO blocks. Run as the
# cluster's superuser; changes nothing the second time.
#   close_cluster PSQL-COMMAND...   (the psql command that reaches the server as its superuser)
close_cluster() {
  local allowed
  allowed=$(dirname "${BASH_SOURCE[0]}")/../demo/allowed.sql
  "$@" -d postgres -f - >/dev/null <<'SQL' || return 1
SELECT 'ALTER SYSTEM SET temp_file_limit = ''1GB''' WHERE current_setting('temp_file_limit') <> '1GB' \gexec
SELECT pg_reload_conf();
SELECT format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', datname) FROM pg_database
 WHERE datname <> 'qor' AND datallowconn \gexec
SQL
  # The list is read here and handed over: psql may run as another OS user.
  { cat "$allowed" && cat <<'SQL'; } | "$@" -d qor -f - >/dev/null
SET client_min_messages = warning;
SELECT format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', p.oid::regprocedure),
       format('GRANT EXECUTE ON FUNCTION %s TO %s', p.oid::regprocedure, d.datdba::regrole)
  FROM pg_proc p JOIN pg_database d ON d.datname = current_database()
 WHERE has_function_privilege('public', p.oid, 'EXECUTE') AND pg_temp.unlisted_routine(p.oid) \gexec
-- The owner bounds each program role's temporary files (demo/sql/90-rights.sql).
SELECT format('GRANT SET ON PARAMETER temp_file_limit TO %s', d.datdba::regrole)
  FROM pg_database d WHERE d.datname = current_database() \gexec
-- The owner's write guard reads how deep its own session's savepoints are nested from the
-- session's memory contexts (demo/sql/90-rights.sql); the function shows no other session.
SELECT format('GRANT EXECUTE ON FUNCTION pg_catalog.pg_get_backend_memory_contexts() TO %s', d.datdba::regrole)
  FROM pg_database d WHERE d.datname = current_database() \gexec
SELECT format('REVOKE USAGE ON LANGUAGE %I FROM PUBLIC', l.lanname),
       format('GRANT USAGE ON LANGUAGE %I TO %s WITH GRANT OPTION', l.lanname, d.datdba::regrole)
  FROM pg_language l JOIN pg_database d ON d.datname = current_database()
 WHERE has_language_privilege('public', l.oid, 'USAGE') AND pg_temp.unlisted_language(l.oid) \gexec
SQL
}
