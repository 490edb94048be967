# Sourced by the demo's shell tests after `psql=$1`: skips (77) without the test cluster, the way a
# check fails (counted in $failures, each failure said on stderr), and the two connections.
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
# owner SQL: the owner's connection; prints what the server answered.
owner() {
  PGPASSWORD="$QOR_PG_PASSWORD" "$psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" \
    -U "$QOR_PG_USER" -d "$QOR_PG_DATABASE" -c "$1" 2>&1
}
# as NAME SQL: the user's own connection (his password is his name); prints what the server answered.
as() {
  PGPASSWORD="$1" "$psql" -X -q -tA -w -v ON_ERROR_STOP=1 -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$1" \
    -d "$QOR_PG_DATABASE" -c "$2" 2>&1
}
# lock_waiters WHERE: how many sessions matching the condition on pg_stat_activity (a) and
# pg_locks (l) wait on a lock they have not been granted.
lock_waiters() {
  owner "SELECT count(DISTINCT l.pid) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
         WHERE NOT l.granted AND $1"
}
# expect_waiting WHAT WHERE: one such session waits, polled up to 30 s (a wait is proven, never
# slept for).
expect_waiting() {
  local got
  for _ in $(seq 300); do
    got=$(lock_waiters "$2")
    [ "$got" = 1 ] && break
    sleep 0.1
  done
  expect "$1" "$got" 1
}
# overlap FIRST FIRST_SQL SECOND SECOND_SQL WHAT WAIT_WHERE: user FIRST's session runs FIRST_SQL
# (its own BEGIN) and holds its transaction open, its answer in $first_out; user SECOND's
# SECOND_SQL starts meanwhile and is proven to wait on a lock (expect_waiting WHAT WAIT_WHERE);
# then the first commits, and the second's answer is in $second_out. Needs $work_dir.
overlap() {
  local second_pid
  coproc OVERLAP {
    PGPASSWORD="$1" "$psql" -X -q -tA -w -h "$QOR_PG_HOST" -p "$QOR_PG_PORT" -U "$1" -d "$QOR_PG_DATABASE" 2>&1
  }
  echo "$2" >&"${OVERLAP[1]}"
  first_out=""
  read -r -t 120 first_out <&"${OVERLAP[0]}"
  as "$3" "$4" >"$work_dir/overlap.out" 2>&1 &
  second_pid=$!
  expect_waiting "$5" "$6"
  echo "COMMIT;" >&"${OVERLAP[1]}"
  exec {OVERLAP[1]}>&-
  wait "$OVERLAP_PID" 2>/dev/null
  wait "$second_pid"
  second_out=$(cat "$work_dir/overlap.out")
}
