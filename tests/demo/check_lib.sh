# Sourced by the demo's shell tests after `psql=$1`: skips (77) without the test cluster, and the
# way a check fails (counted in $failures, each failure said on stderr).
if [ -z "${QOR_PG_HOST:-}" ] || [ -z "${QOR_PG_PASSWORD:-}" ]; then
  echo "No PostgreSQL test cluster (QOR_PG_* unset): skipped."
  exit 77
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect() {  # WHAT GOT EXPECTED
  [ "$2" = "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}
expect_in() {  # WHAT GOT PART
  [[ $2 == *"$3"* ]] || fail "$1: expected \"$3\" in: $2"
}
