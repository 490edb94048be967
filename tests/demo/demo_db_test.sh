#!/usr/bin/env bash
# The demo database of run.sh end to end: scripts/demo-db.sh and scripts/load-demo.sh run from a
# copy of the checkout's scripts/ and demo/ (so demo/ files can be changed), with the database in
# a folder under WORK. Usage: demo_db_test.sh SOURCE-ROOT WORK
# Skipped (77) without the PostgreSQL 15 binaries.
set -uo pipefail
src=$1
work=$2
bin=/usr/lib/postgresql/15/bin
if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "No PostgreSQL 15 binaries in $bin: the demo database test is skipped."
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect_text WHAT TEXT EXPECTED: EXPECTED must occur in TEXT.
expect_text() {
  [[ $2 == *"$3"* ]] || fail "$1: expected \"$3\" in: $2"
}

# The database folder's path must stay short enough for its socket: a deep build tree gives way
# to a folder of its own under /tmp (open to the server's user, who must reach the folder).
if [ ${#work} -gt 80 ]; then
  work=$(mktemp -d /tmp/qor-demo-test.XXXXXX)
  chmod 755 "$work"
else
  rm -rf "$work"
fi
mkdir -p "$work/tree"
cp -r "$src/scripts" "$src/demo" "$work/tree/"
mkdir -p "$work/tree/demo/sql" "$work/tree/demo/scripts"
tree=$work/tree
db=$work/db
demodb=$tree/scripts/demo-db.sh

# Runs of the program stand for themselves by process ids that live while the test needs them.
sleep 600 &
run_a=$!
sleep 600 &
run_b=$!
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  kill "$run_a" "$run_b" 2>/dev/null
  # Every server a start made under the work folder, also one a refused case should not have made.
  local pid
  find "$work" -name postmaster.pid 2>/dev/null | while read -r pid; do
    as_server "$bin/pg_ctl" -D "$(dirname "$pid")" -m immediate -w stop >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The owner role is reached by the server's OS user only (peer); run as root, the lock, the stamp
# and the runs live in a state folder of root's own (one per database folder here).
sql() { as_server "$bin/psql" -X -q -At -v ON_ERROR_STOP=1 -h "$db" -p 5432 -U qor -d qor -c "$1" 2>&1; }
state_of() { if [ "$(id -u)" -eq 0 ]; then echo "$work/state/$(basename "$(dirname "$1")")-$(basename "$1")"; fi; }
start() { QOR_DEMO_STATE_DIR=$(state_of "$db") QOR_DEMO_CLIENT=$1 "$demodb" start "$db" 2>&1; }
stop() { QOR_DEMO_STATE_DIR=$(state_of "$db") QOR_DEMO_CLIENT=$1 "$demodb" stop "$db" 2>&1; }
server_up() { as_server "$bin/pg_ctl" -D "$db/data" status >/dev/null 2>&1; }
# Every load of demo/ adds a row here: the test's own demo/sql file counts the loads.
cat >"$tree/demo/sql/zz_load_count.sql" <<'SQL'
CREATE TABLE IF NOT EXISTS test_loads (n serial PRIMARY KEY);
INSERT INTO test_loads DEFAULT VALUES;
SQL
loads() { sql "SELECT count(*) FROM test_loads"; }

# --- First start: creates the folder, loads demo/, prints a connection text without a password.
out=$(start "$run_a") || fail "first start: $out"
conn=$(tail -n 1 <<<"$out")
[ "$conn" = "HostName=$db;Port=5432;Database=qor;User ID=;Password=;Protocol=postgresql" ] ||
  fail "first start: connection text $conn"
[ "$(stat -c %a "$db")" = 700 ] || fail "the folder is not owner-only: $(stat -c %a "$db")"
[ "$(loads)" = 1 ] || fail "first start: loads $(loads)"
[ -z "$(sql "SHOW listen_addresses")" ] || fail "the server listens on TCP: $(sql "SHOW listen_addresses")"
# The cluster holds what a program role cannot lift (scripts/pg-common.sh, close_cluster).
[ "$(sql "SHOW temp_file_limit")" = 1GB ] || fail "a session's temporary files: $(sql "SHOW temp_file_limit")"
[ "$(sql "SELECT has_database_privilege('petrov', 'postgres', 'CONNECT')::text
             || has_function_privilege('petrov', 'pg_try_advisory_lock(bigint)', 'EXECUTE')::text")" = falsefalse ] ||
  fail "a program role reaches another database or an advisory lock"
[ "$(sql "SELECT count(*) FROM clients")" = 40 ] || fail "first start: clients $(sql "SELECT count(*) FROM clients")"
# Russian dictionary order ("Ёлки" among the Е words, not after "Я" as bytes would put it).
sorted=$(sql "SELECT string_agg(x, ' ' ORDER BY x) FROM (VALUES ('Яблоня'), ('Ёлки'), ('Альфа'), ('Ель')) AS v(x)")
[ "$sorted" = "Альфа Ёлки Ель Яблоня" ] || fail "first start: the database sorts $sorted"

# The stored scripts of demo/scripts/ are stored under their key, without the key line.
greeting=$(sql "SELECT \"SCRIPT\" FROM scripts WHERE \"ROOTID\" = ':демо'")
expect_text "stored script" "$greeting" "function DemoGreeting"
[[ $greeting != *"-- key:"* ]] || fail "the key line was stored: $greeting"

# --- A user's edit survives later starts; an unchanged demo/ is not loaded again.
sql "UPDATE clients SET name = 'Правка пользователя' WHERE id = 1" >/dev/null
out=$(start "$run_b") || fail "second start: $out"
[ "$(loads)" = 1 ] || fail "second start with demo/ unchanged loaded again: loads $(loads)"

# --- A changed demo/ file loads demo/ again, keeping the edited row.
echo "-- changed" >>"$tree/demo/sql/zz_load_count.sql"
out=$(start "$run_b") || fail "start after a change: $out"
[ "$(loads)" = 2 ] || fail "a changed demo/ file did not reload: loads $(loads)"
[ "$(sql "SELECT name FROM clients WHERE id = 1")" = "Правка пользователя" ] ||
  fail "the reload lost the user's edit: $(sql "SELECT name FROM clients WHERE id = 1")"

# --- A reload that fails: psql's message, non-zero exit, the database as it was, tried again.
cat >"$tree/demo/sql/zz_broken.sql" <<'SQL'
UPDATE clients SET name = 'Из сломанной загрузки' WHERE id = 1;
SELECT no_such_column FROM clients;
SQL
if out=$(start "$run_b"); then fail "a failing load reported success: $out"; fi
expect_text "failing load" "$out" 'column "no_such_column" does not exist'
expect_text "failing load" "$out" "loading demo/ failed; the database is left as it was"
[ -d "$db/data" ] || fail "a failing load removed the folder"
[ "$(sql "SELECT name FROM clients WHERE id = 1")" = "Правка пользователя" ] ||
  fail "a failing load changed a row: $(sql "SELECT name FROM clients WHERE id = 1")"
[ "$(loads)" = 2 ] || fail "a failing load left rows behind: loads $(loads)"
if out=$(start "$run_b"); then fail "the failed load was not tried again: $out"; fi
rm "$tree/demo/sql/zz_broken.sql"

# --- The loader refuses a stored script without its key line, naming the file.
printf 'procedure NoKey;\nbegin\nend;\n' >"$tree/demo/scripts/nokey.pas"
if out=$(start "$run_b"); then fail "a script without a key line was loaded: $out"; fi
expect_text "script without key" "$out" "$tree/demo/scripts/nokey.pas: the first line must be \"-- key: NAME\""
expect_text "script without key" "$out" "loading demo/ failed"
rm "$tree/demo/scripts/nokey.pas"
# A new script with its key loads under that key; the key line is not part of the text.
printf -- '-- key: тест_скрипт\nprocedure T;\nbegin\nend;\n' >"$tree/demo/scripts/test.pas"
out=$(start "$run_b") || fail "start with a new stored script: $out"
stored=$(sql "SELECT \"SCRIPT\" FROM scripts WHERE \"ROOTID\" = 'тест_скрипт'")
[ "$stored" = $'procedure T;\nbegin\nend;' ] || fail "stored script text: $stored"

# --- Overlapping runs share the server; it stops only when the last has ended.
out=$(stop "$run_b") || fail "stop of run b: $out"
server_up || fail "the server stopped while run a still uses it"
# A run that ended without saying so does not keep the server.
kill "$run_b" 2>/dev/null
wait "$run_b" 2>/dev/null
start "$run_b" >/dev/null 2>&1 || fail "restart of run b"
out=$(stop "$run_a") || fail "stop of run a: $out"
server_up && fail "the server kept running after the last run ended"
# The next start finds the stopped server and starts it again, without a load.
out=$(start "$run_a") || fail "start after a stop: $out"
[ "$(loads)" = 3 ] || fail "start after a stop: loads $(loads)"
[ "$(sql "SELECT name FROM clients WHERE id = 1")" = "Правка пользователя" ] || fail "the edit was lost over a stop"
stop "$run_a" >/dev/null || fail "final stop"
server_up && fail "the server kept running after the final stop"

# --- A folder deleted by hand: the next start makes and loads a new database (under root the
# stamp lives outside the folder and must not pass for the new database's).
rm -rf "$db"
out=$(start "$run_a") || fail "start after the folder was deleted: $out"
[ "$(loads)" = 1 ] || fail "start after the folder was deleted: loads $(loads)"
stop "$run_a" >/dev/null || fail "stop after the new database"

# --- Program users log in as roles of their own with their passwords; nobody else gets in.
pw_sql() { PGPASSWORD=$2 "$bin/psql" -X -q -At -h "$db" -p 5432 -U "$1" -d qor -c "$3" 2>&1; }
start "$run_a" >/dev/null || fail "start for the login checks"
[ "$(pw_sql petrov petrov "SELECT session_user")" = petrov ] || fail "petrov's login: $(pw_sql petrov petrov "SELECT session_user")"
expect_text "a wrong password" "$(pw_sql petrov wrong "SELECT 1")" "password authentication failed"
expect_text "petrov reads no hashes" "$(pw_sql petrov petrov "SELECT * FROM users")" "permission denied"
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  out=$(runuser -u nobody -- "$bin/psql" -X -h "$db" -p 5432 -U qor -d qor -c "SELECT 1" 2>&1) &&
    fail "nobody connected to the demo cluster: $out"
  runuser -u nobody -- cat "$db/server.log" >/dev/null 2>&1 && fail "nobody reads the demo cluster's log"
else
  echo "not root: the checks as another local user (nobody) are skipped"
fi
# --- The server's log keeps what happened (scripts/pg-log.pl under its keeper in demo-db.sh).
log_has() {  # TEXT: within ten seconds, TEXT is in one of the kept files
  local _
  for _ in $(seq 100); do
    grep -qF -- "$1" "$db"/server.log* 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
keeper=$(cat "$db/log-reader.pid" 2>/dev/null)
[ -n "$keeper" ] && kill -0 "$keeper" 2>/dev/null || fail "no keeper of the log: $keeper"
# In a session of its own: a hang-up or Ctrl-C of the terminal that started the server reaches
# neither the keeper nor its reader.
[ "$(ps -o sid= -p "$keeper" | tr -d ' ')" != "$(ps -o sid= -p $$ | tr -d ' ')" ] ||
  fail "the log's keeper runs in the starting script's session"
# A failed statement's lines are in the file at once (no 4 kB held back for more), named by user.
pw_sql petrov petrov "SELECT record_before_the_flood" >/dev/null
log_has 'petrov@qor ERROR:  column "record_before_the_flood" does not exist' ||
  fail "a failed statement's line is not in the log at once"
# A login attempt, with no role and no password, under a name that holds a line break and a forged
# line of sokolova's: the log writes the name quoted on the attempt's own line, no line begins with
# the forged text, and the attempts are not counted as sokolova's: her own failing statement after
# them is in the log under her name.
forged=$'z\n2026-12-17 09:00:00.000 UTC [4242] sokolova@qor ERROR:  delete from clients'
for _ in $(seq 20); do
  PGPASSWORD=none "$bin/psql" -X -q -h "$db" -p 5432 -U "$forged" -d qor -c "SELECT 1" >/dev/null 2>&1 &&
    fail "a login under the forged name got in"
done
pw_sql sokolova sokolova "SELECT sokolova_after_the_forged_logins" >/dev/null
log_has 'sokolova@qor ERROR:  column "sokolova_after_the_forged_logins" does not exist' ||
  fail "sokolova's own failing statement after the forged logins is not in the log"
# (The server keeps the name's first 63 bytes.)
log_has '"z\x0a2026-12-17 09:00:00.000 UTC [4242] sokolova@qor ERROR:  delet"@qor FATAL:  password authentication failed' ||
  fail "the forged login attempt is not logged with its name quoted"
grep -qa '^2026-12-17 09:00:00.000 UTC \[4242\]' "$db"/server.log* && fail "a forged line begins a line of the log"
grep -qa "sokolova's lines had the server write" "$db"/server.log* && fail "the login attempts spent sokolova's hour"
# Six failed statements of 12 MB: each entry cut at 8 kB and marked; the record before them stays.
before=$(cat "$db"/server.log* | wc -c)
started=$SECONDS
for i in 1 2 3 4 5 6; do
  { printf 'SELECT flood_%s_' "$i"; head -c $((12 * 1024 * 1024)) /dev/zero | tr '\0' x; printf ';\n'; } |
    PGPASSWORD=petrov "$bin/psql" -X -q -h "$db" -p 5432 -U petrov -d qor -f - >/dev/null 2>&1
done
log_has 'ERROR:  column "flood_6_' || fail "the sixth failed statement is not in the log"
after=$(cat "$db"/server.log* | wc -c)
echo "six failed statements of 12 MB ($((SECONDS - started)) s): the log grew by $((after - before)) bytes"
[ $((after - before)) -lt $((200 * 1024)) ] || fail "six failed statements of 12 MB wrote $((after - before)) bytes"
log_has 'record_before_the_flood' || fail "the flood pushed the earlier record out"
log_has '[cut: the entry is longer than 8192 bytes]' || fail "no cut entry is marked"
# A reader that dies is started again, and nothing written after it is lost.
reader=$(pgrep -P "$keeper" -x perl)
kill -KILL "$reader" 2>/dev/null || fail "no reader under the keeper"
log_has '[log] the log reader ended' || fail "the reader's end is not in the log"
pw_sql petrov petrov "SELECT record_after_the_reader_died" >/dev/null
log_has 'record_after_the_reader_died' || fail "a line after the reader died did not reach the log"
# One that keeps dying stops the server, which would log into a pipe nobody reads.
for _ in 1 2; do
  for _ in $(seq 50); do reader=$(pgrep -P "$keeper" -x perl) && break; sleep 0.1; done
  kill -KILL "$reader" 2>/dev/null
done
for _ in $(seq 300); do server_up || break; sleep 0.1; done
server_up && fail "the server runs on after its log reader died three times in a minute"
log_has 'the log reader ended three times within a minute' || fail "the server's stop is not in the log"
# Started again from a terminal that then hangs up and is interrupted: the log still has a reader.
setsid bash -c "QOR_DEMO_STATE_DIR='$(state_of "$db")' QOR_DEMO_CLIENT=$run_a '$demodb' start '$db' >'$work/term.out' 2>&1; sleep 60" &
terminal=$!
for _ in $(seq 600); do grep -q '^HostName=' "$work/term.out" 2>/dev/null && break; sleep 0.1; done
kill -HUP -- "-$terminal" 2>/dev/null
kill -INT -- "-$terminal" 2>/dev/null
kill -TERM -- "-$terminal" 2>/dev/null
wait "$terminal" 2>/dev/null
sleep 1
keeper=$(cat "$db/log-reader.pid" 2>/dev/null)
kill -0 "$keeper" 2>/dev/null || fail "the terminal's hang-up ended the log's keeper: $(cat "$work/term.out")"
pw_sql petrov petrov "SELECT record_after_the_hangup" >/dev/null
log_has 'record_after_the_hangup' || fail "after the terminal's hang-up the log has no reader"

# --- The watch keeps a connection of its own (it must see while logins that never finish hold
# every other slot): the same session runs its query again and again.
watch_session() {
  as_server "$bin/psql" -X -q -At -h "$db" -p 5432 -U "$(as_server id -un)" -d qor -c \
    "SELECT pid || ' ' || query_start FROM pg_stat_activity WHERE application_name = 'qor_lock_watch'"
}
first=""
for _ in $(seq 100); do first=$(watch_session) && [ -n "$first" ] && break; sleep 0.1; done
second=$first
for _ in $(seq 100); do
  second=$(watch_session)
  [ "$second" != "$first" ] && break
  sleep 0.1
done
[ -n "$first" ] && [ "${second%% *}" = "${first%% *}" ] && [ "$second" != "$first" ] ||
  fail "the watch does not keep its own connection: '$first', then '$second'"

# --- A held cursor's rows in memory: petrov sets his own work_mem to 1 GB, so the rows of his
# WITH HOLD cursor (300 MB) stay in his server process's memory, no temporary file; idle with no
# transaction, his session is ended by the watch (more than 256 MB kept), said in the log.
coproc HOG { PGPASSWORD=petrov "$bin/psql" -X -q -At -h "$db" -p 5432 -U petrov -d qor 2>&1; }
# (Kept: the coprocess's names are gone once his session ends.)
hog_pid=$HOG_PID
exec {hog_in}>&"${HOG[1]}" {hog_out}<&"${HOG[0]}"
echo "SET work_mem = '1GB'; BEGIN; DECLARE c CURSOR WITH HOLD FOR SELECT g, repeat('x', 1000) FROM generate_series(1, 300000) g;
      COMMIT; SELECT 'held';" >&"$hog_in"
read -r -t 120 held <&"$hog_out"
expect_text "petrov's held cursor" "$held" "held"
ended=""
for _ in $(seq 600); do
  ended=$(grep -ahE '^[0-9-]+ [0-9:]+ UTC \[watch\] the idle session [0-9]+ of "petrov" kept [0-9]+ MB of memory \(more than 256\): ended' \
            "$db"/server.log* 2>/dev/null) && break
  sleep 0.1
done
[ -n "$ended" ] || fail "the watch did not end petrov's idle session that kept his cursor's rows in memory"
echo "FETCH 1 FROM c;" >&"$hog_in" 2>/dev/null
hog_text=""
while read -r -t 30 line <&"$hog_out"; do hog_text+="$line "; done
expect_text "petrov's session after the watch" "$hog_text" "terminating connection due to administrator command"
exec {hog_in}>&- {hog_out}<&-
wait "$hog_pid" 2>/dev/null

# 600 nested savepoints, each locking a row of a table an administrator writes directly (the
# dictionary's lists and fields), no write among them: psql's input.
savepoint_locks() {
  for t in listfld lists; do
    for i in $(seq 0 299); do
      echo "SAVEPOINT $t$i; SELECT 1 FROM $t ORDER BY ctid OFFSET $i LIMIT 1 FOR UPDATE \\g /dev/null"
    done
  done
}

# --- The road around the write guard's bound of 64 open savepoints that wrote: an administrator
# locks a row of the tables he writes directly (the dictionary's lists and fields) in each of his
# nested savepoints, no write among them, and holds them. The server's watch ends his session past 256
# such locks; meanwhile another user logs in and writes.
{
  echo "BEGIN;"
  savepoint_locks
  # Held until the watch has ended the session (said in the log), a minute at most.
  echo "\\! for i in \$(seq 600); do grep -qE '^[0-9-]+ [0-9:]+ UTC \\[watch\\] the session [0-9]+ of' '$db'/server.log* && break; sleep 0.1; done"
  echo "SELECT 'still held';"
} | PGPASSWORD=kwt "$bin/psql" -X -q -At -h "$db" -p 5432 -U kwt -d qor -f - >"$work/admin.out" 2>&1
expect_text "the administrator's row locks" "$(cat "$work/admin.out")" "terminating connection due to administrator command"
[[ $(cat "$work/admin.out") != *"still held"* ]] || fail "the administrator's session held its locks on"
log_has '[watch] the session' || fail "the watch's ending of the session is not in the log"
[ "$(pw_sql petrov petrov "SELECT \"USERID\" IS NOT NULL FROM fp_session_u(current_date)")" = t ] ||
  fail "another user's write beside the administrator's locks"

# --- The watch sees while logins that never finish hold every slot: kwt is connected; then
# connections stopped inside the password exchange (no role, no password: only the socket) take
# every other slot, opened again as the server drops them, until even the server's own superuser
# is refused; kwt's row locks past 256 are still ended by the watch, said in the log.
cat >"$work/stall.pl" <<'PERL'
use strict; use warnings; use IO::Socket::UNIX; use IO::Select;
my ($path) = @ARGV; $| = 1;
my $body = pack('N', 196608) . "user\0petrov\0database\0qor\0\0";
my $startup = pack('N', 4 + length $body) . $body;
my (@held, $full);
while (1) {
  @held = grep { my $b; !(IO::Select->new($_)->can_read(0) && !sysread($_, $b, 1024)) } @held;
  my $c = IO::Socket::UNIX->new(Peer => $path) or do { select(undef, undef, undef, 0.05); next };
  syswrite($c, $startup);
  my $first = '';
  sysread($c, $first, 1) if IO::Select->new($c)->can_read(5);
  if ($first eq 'R') { push @held, $c; next }
  close $c;
  print "full ", scalar(@held), "\n" unless $full++;
  select(undef, undef, undef, 0.05);
}
PERL
coproc KWT { PGPASSWORD=kwt "$bin/psql" -X -q -At -h "$db" -p 5432 -U kwt -d qor 2>&1; }
kwt_pid=$KWT_PID
exec {kwt_in}>&"${KWT[1]}" {kwt_out}<&"${KWT[0]}"
echo "SELECT 'connected';" >&"$kwt_in"
read -r -t 60 kwt_line <&"$kwt_out"
expect_text "kwt connected before the slots fill" "$kwt_line" "connected"
watch_before=$(watch_session)
perl "$work/stall.pl" "$db/.s.PGSQL.5432" >"$work/stall.out" 2>&1 &
stall=$!
for _ in $(seq 600); do grep -q '^full' "$work/stall.out" && break; sleep 0.1; done
grep -q '^full' "$work/stall.out" || fail "the stalled logins never filled the slots: $(head -c 300 "$work/stall.out")"
expect_text "the superuser while the slots are full" \
  "$(as_server "$bin/psql" -X -q -At -h "$db" -p 5432 -U "$(as_server id -un)" -d qor -c "SELECT 1" 2>&1)" \
  "too many clients already"
kwt_watched() { cat "$db"/server.log* 2>/dev/null | grep -acE '^[0-9-]+ [0-9:]+ UTC \[watch\] the session [0-9]+ of "kwt"'; }
watched=$(kwt_watched)
{
  echo "BEGIN;"
  savepoint_locks
  echo "SELECT 'locks held';"
} >&"$kwt_in"
# His session may be ended while the statements still run (then it says so at once) or once they
# are done; his next statement meets it then.
ended_text="terminating connection due to administrator command"
kwt_text=""
while read -r -t 120 kwt_line <&"$kwt_out"; do
  kwt_text+="$kwt_line "
  [[ $kwt_text == *"locks held"* || $kwt_text == *"$ended_text"* ]] && break
done
# The watch's line, a minute at most.
for _ in $(seq 600); do [ "$(kwt_watched)" -gt "${watched:-0}" ] && break; sleep 0.1; done
[ "$(kwt_watched)" -gt "${watched:-0}" ] || fail "the watch's ending of kwt's session while the slots were full is not in the log"
if [[ $kwt_text != *"$ended_text"* ]]; then
  echo "SELECT 'still held';" >&"$kwt_in"
  while read -r -t 30 kwt_line <&"$kwt_out"; do
    kwt_text+="$kwt_line "
    [[ $kwt_text == *"$ended_text"* ]] && break
  done
fi
expect_text "kwt's session while the slots are full" "$kwt_text" "$ended_text"
kill "$stall" 2>/dev/null
wait "$stall" 2>/dev/null
# It saw through the one connection it had before the slots filled (a watch that logs in anew
# would take a slot the stalled logins free at their time-out).
watch_after=""
for _ in $(seq 100); do watch_after=$(watch_session) && [ -n "$watch_after" ] && break; sleep 0.1; done
[ -n "$watch_before" ] && [ "${watch_after%% *}" = "${watch_before%% *}" ] ||
  fail "the watch's connection changed while the slots were full: '$watch_before', then '$watch_after'"
exec {kwt_in}>&- {kwt_out}<&-
kill "$kwt_pid" 2>/dev/null
wait "$kwt_pid" 2>/dev/null
# Links planted at the stamp and at a run file are refused; their targets stay as they were.
stamp_file=$db/demo.stamp
runs_dir=$db/runs
if [ "$(id -u)" -eq 0 ]; then stamp_file=$(state_of "$db")/demo.stamp; runs_dir=$(state_of "$db")/runs; fi
# expect_link_refused WHAT FILE RUN: a link planted at FILE makes a start of RUN fail with a message
# naming it, and the link's target stays as it was.
expect_link_refused() {
  local what=$1 file=$2 run=$3 out
  echo "keep" >"$work/$what-target"
  rm -f "$file"
  ln -s "$work/$what-target" "$file"
  out=$(start "$run") && fail "a link at the $what was taken: $out"
  expect_text "$what link" "$out" "demo-db: a link stands in place of $file: refused"
  [ "$(cat "$work/$what-target")" = keep ] || fail "$what link: the target changed"
  rm -f "$file"
}
expect_link_refused stamp "$stamp_file" "$run_a"
expect_link_refused run "$runs_dir/$run_b" "$run_b"
stop "$run_a" >/dev/null || fail "stop after the login checks"

# --- The folder, its lock and its socket: unsafe places are refused with a message, untouched.
expect_refusal() {
  local what=$1 dir=$2 message=$3 out
  if out=$(QOR_DEMO_STATE_DIR=$(state_of "$dir") QOR_DEMO_CLIENT=$run_a "$demodb" start "$dir" 2>&1); then
    fail "$what: started: $out"
  fi
  expect_text "$what" "$out" "$message"
}
long=$work/$(printf 'x%.0s' $(seq 1 90))/db
expect_refusal "over-long path" "$long" "demo-db: the folder's path is too long for a socket: $long"
[ -e "$long" ] && fail "over-long path: a folder was made"
mkdir -p "$work/elsewhere"
ln -s "$work/elsewhere" "$work/linked"
expect_refusal "folder link" "$work/linked" "demo-db: the folder is a link: $work/linked"
[ -e "$work/elsewhere/data" ] && fail "folder link: the link was followed"
echo "keep" >"$work/target"
mkdir -p "$work/lk"
lockfile=$work/lk/db.lock
if [ "$(id -u)" -eq 0 ]; then
  lockfile=$(state_of "$work/lk/db")/lock
  mkdir -p -m 700 "$(dirname "$lockfile")"
fi
ln -s "$work/target" "$lockfile"
expect_refusal "lock link" "$work/lk/db" "demo-db: the lock is a link: $lockfile"
[ "$(cat "$work/target")" = keep ] || fail "lock link: the linked file changed"
mkdir -p "$work/open/db"
chmod 755 "$work/open/db"
[ "$(id -u)" -eq 0 ] && chown postgres: "$work/open/db"
expect_refusal "open folder" "$work/open/db" "demo-db: the folder is open to other users (owner-only expected): $work/open/db"
mkdir -p "$work/full/db"
chmod 700 "$work/full/db"
[ "$(id -u)" -eq 0 ] && chown postgres: "$work/full/db"
echo "the user's own" >"$work/full/db/notes.txt"
expect_refusal "folder with other files" "$work/full/db" "demo-db: the folder holds no database but is not empty: $work/full/db"
[ "$(cat "$work/full/db/notes.txt")" = "the user's own" ] || fail "folder with other files: a file was lost"
mkdir -p "$work/empty/db"
chmod 700 "$work/empty/db"
[ "$(id -u)" -eq 0 ] && chown postgres: "$work/empty/db"
out=$(QOR_DEMO_STATE_DIR=$(state_of "$work/empty/db") QOR_DEMO_CLIENT=$run_a "$demodb" start "$work/empty/db" 2>&1) || fail "an empty folder was not taken: $out"
[ -d "$work/empty/db/data" ] || fail "an empty folder: no database made in it"
QOR_DEMO_STATE_DIR=$(state_of "$work/empty/db") QOR_DEMO_CLIENT=$run_a "$demodb" stop "$work/empty/db" >/dev/null 2>&1 || fail "stop of the empty folder's server"
mkdir -m 777 "$work/shared"
expect_refusal "shared parent" "$work/shared/db" "demo-db: the parent folder may be changed by other users: $work/shared"
[ -e "$work/shared/db" ] && fail "shared parent: a folder was made"
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  mkdir -p "$work/theirs/db"
  chmod 700 "$work/theirs/db"
  chown nobody "$work/theirs/db"
  expect_refusal "other user's folder" "$work/theirs/db" "demo-db: the folder belongs to another user: $work/theirs/db"
  mkdir -p "$work/theirlock"
  theirlock=$(state_of "$work/theirlock/db")/lock
  mkdir -p -m 700 "$(dirname "$theirlock")"
  echo "theirs" >"$theirlock"
  chown nobody "$theirlock"
  expect_refusal "other user's lock" "$work/theirlock/db" "demo-db: the lock is not a regular file of this user: $theirlock"
  [ "$(cat "$theirlock")" = theirs ] || fail "other user's lock: the file changed"
fi
out=$(QOR_DEMO_CLIENT="../x" "$demodb" start "$db" 2>&1) && fail "a run name that is no process id was taken"
expect_text "run name" "$out" "demo-db: QOR_DEMO_CLIENT must be a process id: ../x"

# --- The folder a start makes in the user's home (the default place) is his alone, and one an
# earlier version left open is closed. (Under root the folder lives in the server user's home.)
if [ "$(id -u)" -ne 0 ]; then
  xdg=$work/xdg
  mkdir -p "$xdg"
  home_start() { XDG_DATA_HOME=$xdg QOR_DEMO_DB_DIR='' QOR_DEMO_CLIENT=$run_a "$demodb" "$1" 2>&1; }
  out=$(home_start start) || fail "a start in the default folder: $out"
  [ "$(stat -c %a "$xdg/qor")" = 700 ] || fail "the folder made in the home: $(stat -c %a "$xdg/qor")"
  chmod 755 "$xdg/qor"
  out=$(home_start start) || fail "a second start in the default folder: $out"
  [ "$(stat -c %a "$xdg/qor")" = 700 ] || fail "the folder left open in the home: $(stat -c %a "$xdg/qor")"
  home_start stop >/dev/null
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "demo database: all checks passed"
