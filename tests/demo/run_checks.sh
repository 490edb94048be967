#!/bin/sh
# Runs the psql assertion script given as $2 with psql $1 against the PostgreSQL test cluster
# named by QOR_PG_*; $3 is demo/schema.sql, which the script loads once more.
# Without a cluster the test is skipped (exit 77) and says how to get one.
if [ -z "${QOR_PG_PORT:-}" ] || [ -z "${QOR_PG_PASSWORD:-}" ]; then
  echo "No PostgreSQL test cluster (QOR_PG_* unset): run scripts/test.sh, or"
  echo '  eval "$(scripts/pg-test-cluster.sh start)"; export QOR_PG_HOST QOR_PG_PORT QOR_PG_DATABASE QOR_PG_USER QOR_PG_PASSWORD'
  echo 'and stop it afterwards with scripts/pg-test-cluster.sh stop "$QOR_PG_DIR".'
  exit 77
fi
PGPASSWORD="$QOR_PG_PASSWORD" exec "$1" -X -q -v ON_ERROR_STOP=1 \
  -h "${QOR_PG_HOST:-127.0.0.1}" -p "$QOR_PG_PORT" \
  -U "${QOR_PG_USER:-qor}" -d "${QOR_PG_DATABASE:-qor}" \
  -v schema="$3" -f "$2"
