#!/usr/bin/env bash
# Loads demo/ into a database in one transaction: a failed load leaves the database as it was.
#   load-demo.sh PSQL-ARGS...   (the connection arguments of psql: -h, -p, -U, -d)
# demo/schema.sql is written to load again over an earlier load and keeps data, users and counters.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/pg-common.sh"
exec "$bin/psql" -X -q -v ON_ERROR_STOP=1 --single-transaction "$@" -f "$root/demo/schema.sql"
