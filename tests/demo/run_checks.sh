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
psql=$1
owner() {
  PGPASSWORD="$QOR_PG_PASSWORD" "$psql" -X -q -v ON_ERROR_STOP=1 \
    -h "$QOR_PG_HOST" -p "${QOR_PG_PORT:-5432}" \
    -U "${QOR_PG_USER:-qor}" -d "${QOR_PG_DATABASE:-qor}" "$@"
}
# The scripts' helpers are temporary functions in plpgsql, made also under the demo users' own
# logins. Program roles may make no temporary objects and use no plpgsql: the checks (which run
# alone) lend them both for their run and take them back.
db=${QOR_PG_DATABASE:-qor}
owner -c "GRANT TEMPORARY ON DATABASE \"$db\" TO qor_users" -c "GRANT USAGE ON LANGUAGE plpgsql TO qor_users" || exit 1
owner -v schema="$4" -f "$2"
rc=$?
owner -c "REVOKE TEMPORARY ON DATABASE \"$db\" FROM qor_users" -c "REVOKE USAGE ON LANGUAGE plpgsql FROM qor_users" || exit 1
exit $rc
