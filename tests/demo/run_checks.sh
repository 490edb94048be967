#!/bin/sh
# Runs the psql assertion script given as $2 with psql $1 against the PostgreSQL test cluster
# named by QOR_PG_*; $3 is scripts/load-demo.sh, whose load the script runs once more (its psql
# script is written to $4).
# Without a cluster the test is skipped (exit 77) and says how to get one.
if [ -z "${QOR_PG_HOST:-}" ] || [ -z "${QOR_PG_PASSWORD:-}" ]; then
  echo "No PostgreSQL test cluster (QOR_PG_* unset): run scripts/test.sh, or"
  echo '  eval "$(scripts/pg-test-cluster.sh start)"; export QOR_PG_HOST QOR_PG_PORT QOR_PG_DATABASE QOR_PG_USER QOR_PG_PASSWORD'
  echo 'and stop it afterwards with scripts/pg-test-cluster.sh stop "$QOR_PG_DIR".'
  exit 77
fi
"$3" --script >"$4" || exit 1
PGPASSWORD="$QOR_PG_PASSWORD" exec "$1" -X -q -v ON_ERROR_STOP=1 \
  -h "$QOR_PG_HOST" -p "${QOR_PG_PORT:-5432}" \
  -U "${QOR_PG_USER:-qor}" -d "${QOR_PG_DATABASE:-qor}" \
  -v schema="$4" -f "$2"
