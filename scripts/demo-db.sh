#!/usr/bin/env bash
# The program's own demo database: a PostgreSQL 15 cluster in a per-user folder, kept between runs.
#   demo-db.sh start [DIR]       creates it on first use, starts the server when it is not running,
#                                loads demo/ again when a file of demo/ changed since the last load,
#                                registers the calling run (QOR_DEMO_CLIENT, default: the parent's
#                                process id) and prints the connection text for the program
#   demo-db.sh stop [DIR]        the run ended: the server stops when no other run still uses it
# The server listens on no TCP port, only on a socket in its owner-only folder. The server's OS user
# administers it and loads demo/ as the owner role "qor" (peer); every program user logs in as a
# role of his own with his password, which the login fills into the connection text's empty
# "User ID=" and "Password=". Run as root, initdb and the server run as "postgres", with the folder
# under that user's home, and the lock, the load stamp and the runs live in a folder only root
# writes (QOR_DEMO_STATE_DIR, default /var/lib/qor/demo-db-state/<hash of the folder's path>).
# Every file written is refused when a link stands in its place. A folder that holds a database is
# never removed or made anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/pg-common.sh
. "$root/scripts/pg-common.sh"

default_dir() {
  # A walk through the program keeps a database of its own when it names one.
  if [ -n "${QOR_DEMO_DB_DIR:-}" ]; then
    echo "$QOR_DEMO_DB_DIR"
  elif [ "$EUID" -eq 0 ]; then
    echo "$(getent passwd postgres | cut -d: -f6)/qor-demo"
  else
    echo "${XDG_DATA_HOME:-$HOME/.local/share}/qor/demo-db"
  fi
}

die() {
  echo "demo-db: $*" >&2
  exit 1
}

# The demo files' fingerprint: a reload follows any change of them.
demo_stamp() {
  (cd "$root" && find demo -type f ! -name '*.md' -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
}

# The uid that owns the folder: the server's user.
folder_owner() {
  if [ "$EUID" -eq 0 ]; then id -u postgres; else echo "$EUID"; fi
}

# mkdir -p, owner-only for this user's own folders.
make_parents() {
  if [ "$EUID" -eq 0 ]; then mkdir -p "$1"; else (umask 077; mkdir -p "$1"); fi
}

# The folder, its lock and the socket inside it must be safe before anything is opened there:
# another user must not be able to plant a link that the lock (opened by root, under root) would
# follow, nor own the folder the server keeps its data and trusted socket in.
check_folder() {
  local dir=$1 parent owner mode
  # The socket's path ("$dir/.s.PGSQL.5432") must fit the 107 bytes a socket address holds.
  [ ${#dir} -le 90 ] || die "the folder's path is too long for a socket: $dir"
  # The path goes into the server's command line inside single quotes.
  case $dir in
    *\'* | *$'\n'*) die "the folder's path holds a quote or a line break: $dir" ;;
  esac
  parent=$(dirname "$dir")
  # Folders made here are this user's alone (the program's folder in the home among them, and
  # one an earlier version made open to others is closed). Under root the server's user must
  # pass through them to its folder.
  make_parents "$parent"
  if [ "$parent" = "${XDG_DATA_HOME:-$HOME/.local/share}/qor" ] && [ -O "$parent" ] && [ ! -L "$parent" ]; then
    chmod 700 "$parent"
  fi
  # Only its owner (this user, the server's user or root) may add names beside the folder.
  owner=$(stat -c %u "$parent")
  mode=$(stat -c %A "$parent")
  if { [ "$owner" != "$EUID" ] && [ "$owner" != 0 ] && [ "$owner" != "$(folder_owner)" ]; } \
      || [ "${mode:5:1}" = w ] || [ "${mode:8:1}" = w ]; then
    die "the parent folder may be changed by other users: $parent"
  fi
  if [ -L "$dir" ]; then die "the folder is a link: $dir"; fi
  if [ -e "$dir" ]; then
    [ -d "$dir" ] || die "not a folder: $dir"
    [ "$(stat -c %u "$dir")" = "$(folder_owner)" ] || die "the folder belongs to another user: $dir"
    [ "$(stat -c %a "$dir")" = 700 ] || die "the folder is open to other users (owner-only expected): $dir"
  fi
  return 0
}

# Where the lock, the load stamp and the runs live: beside and in the folder of this user's own,
# or, under root, in a folder no other user can write (the server's user owns the database folder
# and its parent).
state_dir() {
  if [ "$EUID" -ne 0 ]; then
    echo ""
  elif [ -n "${QOR_DEMO_STATE_DIR:-}" ]; then
    echo "$QOR_DEMO_STATE_DIR"
  else
    echo "/var/lib/qor/demo-db-state/$(printf '%s' "$1" | sha256sum | cut -c1-16)"
  fi
}
lock_path() { local s; s=$(state_dir "$1"); if [ -n "$s" ]; then echo "$s/lock"; else echo "$1.lock"; fi; }
stamp_path() { local s; s=$(state_dir "$1"); if [ -n "$s" ]; then echo "$s/demo.stamp"; else echo "$1/demo.stamp"; fi; }
runs_path() { local s; s=$(state_dir "$1"); if [ -n "$s" ]; then echo "$s/runs"; else echo "$1/runs"; fi; }

# Root's state folder: made owner-only, and refused when it is a link or another user's.
check_state() {
  local s
  s=$(state_dir "$1")
  [ -n "$s" ] || return 0
  [ -L "$s" ] && die "the state folder is a link: $s"
  (umask 077; mkdir -p "$s")
  [ -d "$s" ] && [ "$(stat -c %u "$s")" = 0 ] && [ "$(stat -c %a "$s")" = 700 ] ||
    die "the state folder is not root's own (owner-only expected): $s"
}

# Writes TEXT to FILE through a new file beside it (created exclusively, so no link is followed)
# renamed over it; a link standing at FILE is refused.
write_file() {
  local file=$1 text=$2 tmp
  [ -L "$file" ] && die "a link stands in place of $file: refused"
  tmp="$file.tmp.$$.$RANDOM"
  (set -C; printf '%s\n' "$text" >"$tmp") 2>/dev/null || die "cannot create $tmp"
  mv -fT "$tmp" "$file"
}

# Takes the folder's lock on descriptor 9 (appended to, never truncated).
lock_folder() {
  local lock
  check_folder "$1"
  check_state "$1"
  lock=$(lock_path "$1")
  [ -L "$lock" ] && die "the lock is a link: $lock"
  if [ -e "$lock" ] && { [ ! -f "$lock" ] || [ ! -O "$lock" ]; }; then
    die "the lock is not a regular file of this user: $lock"
  fi
  [ -e "$lock" ] || (set -C; : >"$lock") 2>/dev/null || [ -f "$lock" ] && [ ! -L "$lock" ] ||
    die "the lock cannot be made: $lock"
  exec 9>>"$lock"
  flock 9
}

server_running() { as_owner "$bin/pg_ctl" -D "$1/data" status >/dev/null 2>&1; }

# The server's log: its collector writes records (jsonlog, whose fields no name a client sends can
# split) into DIR/collector, and the reader scripts/pg-log.pl writes them into server.log the moment
# they are complete, each named by the server's own field for its user, a client's text escaped.
# It cuts an entry at LOG_ENTRY bytes (marked), keeps to LOG_USER_HOUR bytes an hour the lines of
# one signed-in user, to LOG_USERS_HOUR those of all users together and to LOG_LOGIN_HOUR those of
# the login attempts (whatever name they ask for), and moves server.log to server.log.1 (that to
# .2, ...) before an entry once it holds LOG_SIZE bytes, LOG_KEEP files in all (demo/README.md).
LOG_SIZE=$((10 * 1024 * 1024))
LOG_KEEP=5
LOG_ENTRY=8192
LOG_USER_HOUR=$((1024 * 1024))
LOG_USERS_HOUR=$((5 * 1024 * 1024))
LOG_LOGIN_HOUR=$((1024 * 1024))
log_options() {
  echo "-c logging_collector=on -c log_destination=jsonlog -c log_directory='$1/collector'" \
    "-c log_filename='server-%Y%m%d-%H%M%S.log' -c log_rotation_size=1MB -c log_rotation_age=0" \
    "-c log_file_mode=0600 -c update_process_title=on -c authentication_timeout=10s"
}

# log_keeper DIR PG-CTL SIZE KEEP ENTRY BUDGET LOGIN-BUDGET ALL-BUDGET CODE, the server's output on standard input: runs
# the reader (CODE, the text of pg-log.pl) and starts it again when it dies (what it held of a
# line is lost, nothing that waits in the pipe); a reader that dies three times within a minute
# stops the server, which would otherwise log into a pipe nobody reads. Its process id in
# DIR/log-reader.pid.
log_keeper() {
  local dir=$1 pg_ctl=$2 code=$9 rc now deaths=() t kept
  shift 2
  echo "$$" >"$dir/log-reader.pid"
  lock_watch "$dir" "$(dirname "$pg_ctl")/psql" "$$" </dev/null &
  while :; do
    rc=0
    perl -e "$code" "$dir" "$dir/collector" "$1" "$2" "$3" "$4" "$5" "$6" || rc=$?
    [ "$rc" -eq 0 ] && return 0
    now=$(date +%s)
    kept=()
    for t in "${deaths[@]}" "$now"; do [ $((now - t)) -lt 60 ] && kept+=("$t"); done
    deaths=("${kept[@]}")
    if [ "${#deaths[@]}" -ge 3 ]; then
      echo "$(date -u '+%F %T UTC') [log] the log reader ended three times within a minute (exit $rc): the server is stopped" \
        >>"$dir/server.log"
      "$pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 &
      # What the server still says on its way down is read, not left to fill the pipe.
      cat >/dev/null
      return 1
    fi
    echo "$(date -u '+%F %T UTC') [log] the log reader ended (exit $rc): started again" >>"$dir/server.log"
  done
}

# lock_watch DIR PSQL KEEPER: once a second, a program user's session holding more than 256 locks
# on transaction ids is ended, and said in the log. The write guard refuses a write past 64 open
# savepoints; this ends the roads around it, a row an administrator locks in each savepoint
# (SELECT ... FOR UPDATE on the tables he writes directly) among them. So is an idle session of a
# program user whose server process keeps more than WATCH_MEMORY_MB of its own memory: what a
# WITH HOLD cursor keeps stays in memory up to the session's work_mem, which the user may set
# himself ("SET work_mem = '1GB'"), and no temporary file bounds it then. The watch keeps one
# connection of its own open (made again when it is lost), so it goes on seeing while logins that
# never finish hold every other slot of the server. Ends with its keeper.
WATCH_MEMORY_MB=256
lock_watch() {
  local dir=$1 psql=$2 keeper=$3 line out query idle pid kb
  # A connection lost while the query is written must not end the watch.
  trap '' PIPE
  query="SELECT format('%s [watch] the session %s of \"%s\" held %s locks on transaction ids (more than 256): ended',
                      to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS \"UTC\"'), a.pid, a.usename, count(*))
          FROM pg_locks l JOIN pg_stat_activity a USING (pid) JOIN pg_roles r ON r.oid = a.usesysid
         WHERE l.locktype = 'transactionid' AND NOT r.rolsuper AND pg_has_role(r.oid, 'qor_roles', 'MEMBER')
         GROUP BY a.pid, a.usename
        HAVING CASE WHEN count(*) > 256 THEN pg_terminate_backend(a.pid) END;"
  idle="SELECT a.pid FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid
         WHERE a.state = 'idle' AND NOT r.rolsuper AND pg_has_role(r.oid, 'qor_roles', 'MEMBER');"
  # watch_ask SQL: its rows in $out; false when the connection is lost.
  watch_ask() {
    printf '%s\n\\echo __watch_end__\n' "$1" >&"${WATCH[1]}" 2>/dev/null || return 1
    out=""
    while IFS= read -r -t 60 line <&"${WATCH[0]}"; do
      [ "$line" = __watch_end__ ] && return 0
      out+="$line"$'\n'
    done
    return 1
  }
  while sleep 1 && kill -0 "$keeper" 2>/dev/null; do
    coproc WATCH { PGAPPNAME=qor_lock_watch exec "$psql" -X -q -At -h "$dir" -p 5432 -U "$(id -un)" -d qor 2>/dev/null; }
    while kill -0 "$keeper" 2>/dev/null; do
      watch_ask "$query" || break
      [ -z "$out" ] || printf '%s' "$out" >>"$dir/server.log"
      watch_ask "$idle" || break
      for pid in $out; do
        [[ $pid =~ ^[0-9]+$ ]] || continue
        kb=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        [ -n "$kb" ] && [ "$kb" -gt $((WATCH_MEMORY_MB * 1024)) ] || continue
        watch_ask "SELECT format('%s [watch] the idle session %s of \"%s\" kept %s MB of memory (more than $WATCH_MEMORY_MB): ended',
                          to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS \"UTC\"'), a.pid, a.usename, $kb / 1024)
                     FROM pg_stat_activity a
                    WHERE CASE WHEN a.pid = $pid AND a.state = 'idle' THEN pg_terminate_backend(a.pid) END;" || break 2
        [ -z "$out" ] || printf '%s' "$out" >>"$dir/server.log"
      done
      sleep 1
    done
    kill "$WATCH_PID" 2>/dev/null
    wait "$WATCH_PID" 2>/dev/null
  done
}

# Whether the log's keeper of the running server lives (a server whose keeper is gone logs into
# a pipe nobody reads).
log_keeper_alive() {
  local pid
  pid=$(cat "$1/log-reader.pid" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q log_keeper
}

start_server() {
  local dir=$1 run=()
  [ "$EUID" -eq 0 ] && run=(runuser -u postgres --)
  # The server must not inherit the lock's descriptor, or it would hold the lock for its life; nor
  # may the log's keeper, which lives as long as the server writes to it, hold this script's
  # output. The keeper runs in a session of its own: a hang-up or Ctrl-C of the terminal that
  # started it reaches neither it nor the server.
  as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 \
    -o "-c listen_addresses='' -k '$dir' -p 5432 $server_limits $(log_options "$dir")" start \
    > >(exec 9>&- >/dev/null 2>&1; exec setsid "${run[@]}" bash -c "$(declare -p WATCH_MEMORY_MB); $(declare -f log_keeper lock_watch); log_keeper \"\$@\"" \
          log_keeper "$dir" "$bin/pg_ctl" "$LOG_SIZE" "$LOG_KEEP" "$LOG_ENTRY" "$LOG_USER_HOUR" "$LOG_LOGIN_HOUR" "$LOG_USERS_HOUR" \
          "$(cat "$root/scripts/pg-log.pl")") 2>&1 9>&- && return 0
  sleep 1
  cat "$dir/server.log" >&2
  echo "demo-db: the server did not start (log above: $dir/server.log)" >&2
  return 1
}

# The server's OS user, the cluster's superuser by the same name (peer over the socket).
server_user() { as_owner id -un; }

psql_admin() {
  local dir=$1
  shift
  as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p 5432 -U "$(server_user)" "$@"
}

# The server's OS user is the superuser and, for loads, the owner role "qor"; every other login
# is a role with its password.
write_access_rules() {
  local dir=$1 su=$2
  printf 'local all %s peer\nlocal all qor peer map=owner\nlocal all all scram-sha-256\n' "$su" \
    >"$dir/data/pg_hba.conf"
  printf 'owner %s qor\n' "$su" >"$dir/data/pg_ident.conf"
  [ "$EUID" -eq 0 ] && chown postgres: "$dir/data/pg_hba.conf" "$dir/data/pg_ident.conf"
  return 0
}

# A database made before the users had roles of their own trusted every local login: the owner
# gets the right to make roles, the server's OS user a superuser role of his name, and the access
# rules are closed as a new database's are. Runs once; the load that follows makes the roles.
upgrade_access() {
  local dir=$1 su
  grep -q trust "$dir/data/pg_hba.conf" || return 0
  su=$(server_user)
  as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p 5432 -U postgres -d postgres -f - >/dev/null <<SQL \
    || die "the access rules of the database could not be closed"
ALTER ROLE qor CREATEROLE;
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$su') THEN
    CREATE ROLE "$su" SUPERUSER LOGIN;
  END IF;
END \$\$;
SQL
  write_access_rules "$dir" "$su"
  as_owner "$bin/pg_ctl" -D "$dir/data" reload >/dev/null 9>&- || die "the server did not take the new access rules"
  # A load makes the users' roles now that the owner may.
  rm -f "$(stamp_path "$dir")"
}

# A first creation that fails leaves no folder behind.
create() {
  local dir=$1 new="$1.new"
  # An empty folder (made by hand, say) is taken; one that holds anything else is not ours to fill.
  if [ -d "$dir" ]; then
    rmdir "$dir" 2>/dev/null || die "the folder holds no database but is not empty: $dir"
  fi
  rm -rf "$new"
  make_parents "$(dirname "$dir")"
  mkdir -m 700 "$new"
  [ "$EUID" -eq 0 ] && chown postgres: "$new"
  local su
  su=$(server_user)
  if ! as_owner "$bin/initdb" -D "$new/data" -U "$su" -A peer -E UTF8 --locale=C.UTF-8 >"$new/initdb.log" 2>&1; then
    cat "$new/initdb.log" >&2
    rm -rf "$new"
    die "initdb failed"
  fi
  write_access_rules "$new" "$su"
  mv "$new" "$dir"
  if ! start_server "$dir" || ! psql_admin "$dir" -d postgres -c "CREATE ROLE qor LOGIN CREATEROLE;" >/dev/null \
      || ! create_qor_database psql_admin "$dir"; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    die "the demo database could not be created"
  fi
  # Root's load stamp lives outside the folder and outlives a folder deleted by hand: a new
  # database is loaded whatever an earlier one left there.
  rm -f "$(stamp_path "$dir")"
}

load_if_changed() {
  local dir=$1 stamp
  stamp=$(demo_stamp)
  local file out
  file=$(stamp_path "$dir")
  [ -L "$file" ] && die "a link stands in place of $file: refused"
  [ -f "$file" ] && [ "$(cat "$file")" = "$stamp" ] && return 0
  close_cluster psql_admin "$dir" || die "the cluster's limits could not be set"
  if ! out=$(as_owner "$root/scripts/load-demo.sh" -h "$dir" -p 5432 -U qor -d qor 2>&1); then
    echo "$out" >&2
    die "loading demo/ failed; the database is left as it was and the load is tried again next time"
  fi
  write_file "$file" "$stamp"
}

# The folder as an absolute path: the server's socket and the connection text need one.
folder_path() {
  local dir=${1:-$(default_dir)}
  [[ $dir == /* ]] || dir=$PWD/$dir
  echo "$dir"
}

# The run's name in runs/: a process id, so that runs which ended without saying so are found.
run_id() {
  local client=${QOR_DEMO_CLIENT:-$PPID}
  [[ $client =~ ^[0-9]+$ ]] || die "QOR_DEMO_CLIENT must be a process id: $client"
  echo "$client"
}

start() {
  local dir client runs
  dir=$(folder_path "${1:-}")
  client=$(run_id)
  lock_folder "$dir"
  [ -d "$dir/data" ] || create "$dir"
  if server_running "$dir" && ! log_keeper_alive "$dir"; then
    echo "demo-db: the server's log has no reader: the server is started again" >&2
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 9>&-
  fi
  server_running "$dir" || start_server "$dir" || exit 1
  upgrade_access "$dir"
  load_if_changed "$dir"
  runs=$(runs_path "$dir")
  [ -L "$runs" ] && die "a link stands in place of $runs: refused"
  mkdir -p "$runs"
  [ -e "$runs/$client" ] || [ -L "$runs/$client" ] || write_file "$runs/$client" ""
  [ -L "$runs/$client" ] && die "a link stands in place of $runs/$client: refused"
  echo "HostName=$dir;Port=5432;Database=qor;User ID=;Password=;Protocol=postgresql"
}

stop() {
  local dir client run runs
  dir=$(folder_path "${1:-}")
  client=$(run_id)
  [ -d "$dir/data" ] || return 0
  lock_folder "$dir"
  runs=$(runs_path "$dir")
  [ -L "$runs" ] && die "a link stands in place of $runs: refused"
  rm -f "$runs/$client"
  # Runs that ended without saying so do not keep the server.
  for run in "$runs"/*; do
    [ -e "$run" ] || [ -L "$run" ] || continue
    kill -0 "$(basename "$run")" 2>/dev/null || rm -f "$run"
  done
  if [ -z "$(ls -A "$runs" 2>/dev/null)" ] && server_running "$dir"; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
}

case "${1:-}" in
  start) start "${2:-}" ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start [DIR] | stop [DIR]" >&2; exit 2 ;;
esac
