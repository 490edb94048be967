#!/usr/bin/env bash
# The demo server's log reader (scripts/pg-log.pl) on the records of the server's collector
# (jsonlog), without a server: a record reaches the file the moment it is complete; an entry longer
# than the bound is cut there, at a character's boundary, and marked; every line of the file begins
# with a record's timestamp or a tab, whatever a name holds; each line is counted under the
# server's own user field (a login attempt's in the login bucket, whatever name it asked for), so
# what one user or the login attempts have the server write push no earlier line out of the kept
# files and spend no other user's hour; the files move at an entry's start; the collector's files
# are followed in order and removed once read, and a reader started again goes on where the last
# one stood. Usage: server_log_test.sh SOURCE-ROOT.
set -uo pipefail
reader=$1/scripts/pg-log.pl
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
MB=$((1024 * 1024))

# gen PERL: records as the collector writes them, from PERL over these writers:
#   rec(USER, DB, PID, PS, TYPE, SEVERITY, MESSAGE, [STATEMENT-BYTES, [DETAIL]]) (USER, DB undef: none)
#   failed(PID, USER, N): a signed-in user's failed statement of N bytes
#   login(PID, NAME): a failed login under NAME; own(PID, TEXT): the server's own line
cat >"$work/gen.pl" <<'PERL'
sub jq { my $s = shift; $s =~ s/(["\\])/\\$1/g; $s =~ s/\n/\\n/g; $s =~ s/\t/\\t/g;
        $s =~ s/([\x00-\x1f])/sprintf("\\u%04x", ord $1)/ge; "\"$s\"" }
sub rec {
  my ($user, $db, $pid, $ps, $type, $sev, $msg, $n, $detail) = @_;
  my @f = ("\"timestamp\":\"2026-12-16 10:00:00.000 UTC\"");
  push @f, "\"user\":" . jq($user) if defined $user;
  push @f, "\"dbname\":" . jq($db) if defined $db;
  push @f, "\"pid\":$pid", "\"session_id\":\"6b23f537.$pid\"";
  push @f, "\"ps\":" . jq($ps) if defined $ps;
  push @f, "\"error_severity\":" . jq($sev), "\"message\":" . jq($msg);
  push @f, "\"detail\":" . jq($detail) if defined $detail;
  push @f, "\"statement\":\"SELECT " . ("x" x $n) . "\\n\\tFROM t\"" if $n;
  push @f, "\"backend_type\":" . jq($type);
  print "{" . join(",", @f) . "}\n";
}
sub failed { rec($_[1], 'qor', $_[0], 'SELECT', 'client backend', 'ERROR', 'syntax error at or near "x"', $_[2]) }
sub login { rec($_[1], 'qor', $_[0], 'authentication', 'client backend', 'FATAL',
                "password authentication failed for user \"$_[1]\"", 0, "Role \"$_[1]\" does not exist.") }
sub own { rec(undef, undef, $_[0], undef, 'checkpointer', 'LOG', $_[1]) }
eval $ARGV[0]; die $@ if $@;
PERL
gen() { perl "$work/gen.pl" "$1"; }
# run NAME [HOUR-SECONDS]: the reader over NAME/collector (filled before), its input at its end.
run() {
  perl "$reader" "$work/$1" "$work/$1/collector" "${LOG_SIZE:-$((10 * MB))}" 5 8192 "$MB" "$MB" $((5 * MB)) "${2:-}" </dev/null
}
# Every line of a kept file begins with a record's timestamp, the reader's own or a tab.
lines_are_the_servers() {
  local bad
  bad=$(cat "$work/$1"/server.log* | grep -avE '^(2026-12-16 10:00:00\.000 UTC \[[0-9]+\] |20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9:]{8} UTC \[log\] |'$'\t'')' | head -3)
  [ -z "$bad" ] || fail "$1: a line begins with a text that is not the server's: $bad"
}
mkcase() { mkdir -p "$work/$1/collector"; }

# --- At once: a record is in the file while the server runs on and writes no more.
mkcase now
mkfifo "$work/now/in"
perl "$reader" "$work/now" "$work/now/collector" $((10 * MB)) 5 8192 "$MB" "$MB" $((5 * MB)) <"$work/now/in" &
reader_pid=$!
exec {to_reader}>"$work/now/in"
{ printf '2026-12-16 10:00:00.000 UTC [1] LOG:  starting PostgreSQL 15\n'; } >&"$to_reader"
gen 'rec("petrov", "qor", 11, "SELECT", "client backend", "ERROR", q{relation "nosuch" does not exist})' >"$work/now/collector/server-1.json"
for _ in $(seq 100); do grep -q nosuch "$work/now/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q '\[11\] petrov@qor ERROR:  relation "nosuch" does not exist' "$work/now/server.log" ||
  fail "a complete record is not in the file while the server runs on"
grep -q 'starting PostgreSQL 15' "$work/now/server.log" || fail "the server's output before its collector is not kept"
# A newer file: the older one is read to its end and removed, the newer followed.
gen 'rec("petrov", "qor", 12, "SELECT", "client backend", "ERROR", "the last of the first file")' >>"$work/now/collector/server-1.json"
gen 'rec("petrov", "qor", 13, "SELECT", "client backend", "ERROR", "the first of the second file")' >"$work/now/collector/server-2.json"
for _ in $(seq 100); do grep -q 'the first of the second' "$work/now/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q 'the last of the first file' "$work/now/server.log" || fail "the end of a file before a newer one was lost"
grep -q 'the first of the second file' "$work/now/server.log" || fail "a newer file of the collector was not followed"
[ -e "$work/now/collector/server-1.json" ] && fail "a file read to its end with a newer one beside it was not removed"
# Started again, the reader goes on where the last stood: nothing twice, nothing lost.
exec {to_reader}>&-
wait "$reader_pid" || fail "the reader did not end with its input"
gen 'rec("petrov", "qor", 14, "SELECT", "client backend", "ERROR", "written while no reader ran")' >>"$work/now/collector/server-2.json"
run now
[ "$(grep -c 'the first of the second file' "$work/now/server.log")" = 1 ] || fail "a reader started again wrote a record twice"
grep -q 'written while no reader ran' "$work/now/server.log" || fail "a record written while no reader ran was lost"

# --- Six failed statements of 12 MB from one user: each cut at the bound and marked; the lines
# before them stay in the kept files.
mkcase six
gen 'own(1, "the record of what came before"); failed(100 + $_, "petrov", 12 << 20) for 1..6; failed(2, "sokolova", 0)' >"$work/six/collector/server-1.json"
run six
total=$(cat "$work/six"/server.log* | wc -c)
echo "six failed statements of 12 MB: the kept files hold $total bytes"
[ "$total" -lt $((80 * 1024)) ] || fail "six failed statements of 12 MB wrote $total bytes"
grep -q 'the record of what came before' "$work/six"/server.log* || fail "an earlier line was pushed out"
grep -q '\[2\] sokolova@qor ERROR' "$work/six/server.log" || fail "the line after them is missing"
expect_cut=$(grep -c '\[cut: the entry is longer than 8192 bytes\]$' "$work/six/server.log")
[ "$expect_cut" = 6 ] || fail "marked cuts: $expect_cut (6 expected)"
grep -q $'^\tFROM t' "$work/six/server.log" && fail "a cut entry's tab-led line was kept"
longest=$(awk '{ if (length($0) > m) m = length($0) } END { print m }' "$work/six/server.log")
[ "$longest" -le 8300 ] || fail "a line of $longest bytes was kept"
# A cut entry's end does not reach past it: the server's own line right after one is kept.
mkcase cutnext
gen 'failed(3, "petrov", 20 << 10); own(4, "the checkpoint after a cut entry")' >"$work/cutnext/collector/server-1.json"
run cutnext
grep -q 'the checkpoint after a cut entry' "$work/cutnext/server.log" || fail "the line after a cut entry was lost"

# --- A cut falls between characters, never inside one.
mkcase utf
gen 'rec("petrov", "qor", 3, "SELECT", "client backend", "ERROR", "\xd1\x8f" x 9000)' >"$work/utf/collector/server-1.json"
run utf
iconv -f UTF-8 -t UTF-8 "$work/utf/server.log" >/dev/null 2>&1 || fail "a cut split a character"

# --- A stream from one user (three hundred failed statements of 100 kB, 30 MB sent): his lines
# stop at his hour's bound, said once; another user's line after them and the earlier record
# stay, and the files moved at entries' starts.
mkcase many
gen 'own(1, "the record of what came before"); failed($_, "petrov", 100 << 10) for 1..300; failed(2, "sokolova", 0)' >"$work/many/collector/server-1.json"
LOG_SIZE=$((256 * 1024)) run many
total=$(cat "$work/many"/server.log* | wc -c)
echo "three hundred failed statements of 100 kB: the kept files hold $total bytes"
grep -q 'the record of what came before' "$work/many"/server.log* || fail "the stream pushed an earlier line out"
grep -q '\[2\] sokolova@qor ERROR' "$work/many/server.log" || fail "another user's line after the stream is missing"
[ "$(cat "$work/many"/server.log* | grep -c "user petrov's lines had the server write more than 1048576 bytes")" = 1 ] ||
  fail "the leaving out of petrov's lines was not said once"
for f in "$work/many"/server.log*; do
  [[ $(head -c 4 "$f") =~ ^20[0-9][0-9]$ ]] || fail "$(basename "$f") begins inside an entry: $(head -c 60 "$f")"
done

# --- A login attempt's name is the server's field, not a line: a name that holds a line break and
# a forged line ("… [4242] sokolova@qor ERROR:  delete from clients") writes no line of its own and
# is counted as a login attempt, never as sokolova's; 20,000 of them spend the login attempts' hour
# (said once), not hers: her own failing statement after them is kept, as is the record before.
mkcase forged
export FORGED=$'z\n2026-12-16 10:00:00.000 UTC [4242] sokolova@qor ERROR:  delete from clients'
gen 'own(1, "the record of what came before"); login($_, $ENV{FORGED}) for 1..20000; failed(2, "sokolova", 0)' >"$work/forged/collector/server-1.json"
run forged
lines_are_the_servers forged
grep -q '^2026-12-16 10:00:00.000 UTC \[4242\]' "$work/forged"/server.log* && fail "a forged line begins a line of the log"
grep -q 'the record of what came before' "$work/forged"/server.log* || fail "the login attempts pushed an earlier line out"
grep -q '\[2\] sokolova@qor ERROR' "$work/forged/server.log" || fail "sokolova's own line after the login attempts was left out"
grep -q "sokolova's lines had the server write" "$work/forged"/server.log* && fail "the login attempts spent sokolova's hour"
[ "$(cat "$work/forged"/server.log* | grep -c "the login attempts' lines had the server write more than 1048576 bytes")" = 1 ] ||
  fail "the leaving out of the login attempts' lines was not said once"
grep -qF '"z\x0a2026-12-16 10:00:00.000 UTC [4242] sokolova@qor ERROR:  delete from clients"@qor FATAL' "$work/forged/server.log" ||
  fail "a login attempt's name is not written quoted and escaped"

# --- Names with blanks and ever new names: a login attempt under any name and a signed-in user
# whose name holds a blank are each counted in a bucket; the earlier record stays.
mkcase blanks
gen 'own(1, "the record of what came before"); login($_, "a b$_") for 1..30000;
     failed($_, "ivan petrov", 100 << 10) for 1..300; failed(2, "sokolova", 0)' >"$work/blanks/collector/server-1.json"
LOG_SIZE=$((2 * MB)) run blanks
lines_are_the_servers blanks
grep -q 'the record of what came before' "$work/blanks"/server.log* || fail "names with blanks pushed an earlier line out"
grep -q "user \"ivan petrov\"'s lines had the server write more than" "$work/blanks"/server.log* ||
  fail "a user whose name holds a blank was not held to his hour"
grep -q '\[2\] sokolova@qor ERROR' "$work/blanks/server.log" || fail "sokolova's line after the names with blanks was left out"

# --- The hour ends (an hour of two seconds here): what was left out is counted, the buckets begin
# again.
mkcase hour
mkfifo "$work/hour/in"
perl "$reader" "$work/hour" "$work/hour/collector" $((10 * MB)) 5 8192 1000 1000 5000 2 <"$work/hour/in" &
reader_pid=$!
exec {to_reader}>"$work/hour/in"
gen 'failed($_, "petrov", 500) for 1..20' >"$work/hour/collector/server-1.json"
for _ in $(seq 100); do grep -q "petrov's lines had the server write" "$work/hour/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "petrov's lines had the server write more than 1000 bytes" "$work/hour/server.log" || fail "petrov's bucket was not spent"
for _ in $(seq 100); do grep -q 'left out in the last hour' "$work/hour/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "bytes of user petrov's lines were left out in the last hour (more than 1000 bytes)" "$work/hour/server.log" ||
  fail "the end of the hour did not say what was left out"
gen 'failed(99, "petrov", 0)' >>"$work/hour/collector/server-1.json"
for _ in $(seq 100); do grep -q '\[99\] petrov' "$work/hour/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q '\[99\] petrov@qor ERROR' "$work/hour/server.log" || fail "a new hour did not begin petrov's bucket again"
exec {to_reader}>&-
wait "$reader_pid"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the server's log reader: all checks passed"
