#!/usr/bin/env bash
# Loads demo/ into a database in one transaction: a failed load leaves the database as it was.
#   load-demo.sh PSQL-ARGS...   (the connection arguments of psql: -h, -p, -U, -d)
#   load-demo.sh --script       (prints the psql script that the load runs)
# The load runs demo/schema.sql, then demo/sql/*.sql in name order, then stores every file of
# demo/scripts/ in the table "scripts" under the key its first line names ("-- key: NAME"; the
# line itself is not stored), and gives the demo's jobs the texts of their report files of
# demo/reports/ unless a user changed them. Every part is written to load again over an earlier load and
# keeps data, users and counters.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# psql quoting of a path: inside single quotes, a quote is doubled.
quoted() { printf "'%s'" "${1//\'/\'\'}"; }
# Shell quoting of a path for the command inside a backquoted psql argument.
shell_quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

script() {
  local f key
  echo "\\i $(quoted "$root/demo/schema.sql")"
  for f in "$root"/demo/sql/*.sql; do
    [ -f "$f" ] && echo "\\i $(quoted "$f")"
  done
  for f in "$root"/demo/scripts/*; do
    [ -f "$f" ] || continue
    key=$(head -n 1 "$f")
    [[ $key == "-- key: "?* ]] || { echo "load-demo.sh: $f: the first line must be \"-- key: NAME\"" >&2; exit 1; }
    key=${key#-- key: }
    echo "\\set qor_script_key $(quoted "$key")"
    # The shell command of a backquoted psql argument: the file without its key line.
    echo "\\set qor_script_text \`tail -n +2 $(shell_quoted "$f")\`"
    echo "INSERT INTO scripts (\"ROOTID\", \"SCRIPT\") VALUES (:'qor_script_key', :'qor_script_text')"
    echo "  ON CONFLICT (\"ROOTID\") DO UPDATE SET \"SCRIPT\" = EXCLUDED.\"SCRIPT\";"
  done
  # A job has its report file's text (demo/sql/64-jobs.sql) while no user has changed it (the
  # server names whoever changes a text; a load names nobody): a newer file reaches it, and a text
  # a user saved stays.
  for f in "$root"/demo/reports/*.rep; do
    [ -f "$f" ] || continue
    echo "\\set qor_report_file $(quoted "$(basename "$f")")"
    echo "\\set qor_report_text \`cat $(shell_quoted "$f")\`"
    echo "UPDATE objtexts SET text = :'qor_report_text' WHERE source = :'qor_report_file'"
    echo "  AND (text IS NULL OR changedby IS NULL AND text IS DISTINCT FROM :'qor_report_text');"
  done
}

if [ "${1:-}" = "--script" ]; then
  script
  exit 0
fi

. "$root/scripts/pg-common.sh"
sql=$(script)
exec "$bin/psql" -X -q -v ON_ERROR_STOP=1 --single-transaction "$@" -f <(printf '%s\n' "$sql")
