#!/usr/bin/env bash
# The demo server's log reader (scripts/pg-log.pl) on the server's own line shapes, without a
# server: a line reaches the file the moment it is complete; an entry longer than the bound is cut
# there, at a character's boundary, and marked, its tab-led lines with it; what one user has the
# server write (six failed statements of 12 MB, then a stream of them), or failed logins under
# ever new names, push no earlier line out of the kept files; the files move at an entry's start, never inside one.
# Usage: server_log_test.sh SOURCE-ROOT.
set -uo pipefail
reader=$1/scripts/pg-log.pl
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
feeder=""
cleanup() {
  [ -n "$feeder" ] && kill "$feeder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
MB=$((1024 * 1024))
# entry PID USER TEXT: one line as the server writes it (log_line_prefix '%m [%p] %q%u@%d ').
entry() { printf '2026-12-16 10:00:00.000 UTC [%s] %s@qor %s\n' "$1" "$2" "$3"; }
# A failed statement of N bytes of TEXT: its error, then the statement, tab-led.
failed() {
  entry "$1" "$2" "ERROR:  syntax error at or near \"x\""
  printf '2026-12-16 10:00:00.000 UTC [%s] %s@qor STATEMENT:  SELECT ' "$1" "$2"
  head -c "$3" /dev/zero | tr '\0' x
  printf '\n\tFROM t\n'
}

# --- At once: a line is in the file while the writer keeps the pipe open and writes no more.
mkdir "$work/now"
mkfifo "$work/now/in"
perl "$reader" "$work/now" $((10 * MB)) 5 8192 "$MB" $((5 * MB)) <"$work/now/in" &
reader_pid=$!
exec {to_reader}>"$work/now/in"
entry 11 petrov 'ERROR:  relation "nosuch" does not exist' >&"$to_reader"
for _ in $(seq 50); do grep -q nosuch "$work/now/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q 'petrov@qor ERROR:  relation "nosuch" does not exist' "$work/now/server.log" ||
  fail "a complete line is not in the file while the pipe stays open"
exec {to_reader}>&-
wait "$reader_pid" || fail "the reader did not end with its input"

# --- Six failed statements of 12 MB from one user: each cut at the bound and marked; the lines
# before them stay in the kept files.
mkdir "$work/six"
{
  entry 1 kwt 'LOG:  the record of what came before'
  for i in 1 2 3 4 5 6; do failed "$((100 + i))" petrov $((12 * MB)); done
  entry 2 sokolova 'LOG:  after them'
} | perl "$reader" "$work/six" $((10 * MB)) 5 8192 "$MB" $((5 * MB))
total=$(cat "$work/six"/server.log* | wc -c)
echo "six failed statements of 12 MB: the kept files hold $total bytes"
[ "$total" -lt $((64 * 1024)) ] || fail "six failed statements of 12 MB wrote $total bytes"
grep -q 'the record of what came before' "$work/six"/server.log* || fail "an earlier line was pushed out"
grep -q 'after them' "$work/six/server.log" || fail "the line after them is missing"
expect_cut=$(grep -c '\[cut: the entry is longer than 8192 bytes\]$' "$work/six/server.log")
[ "$expect_cut" = 6 ] || fail "marked cuts: $expect_cut (6 expected)"
grep -q $'^\tFROM t' "$work/six/server.log" && fail "a cut entry's tab-led line was kept"
longest=$(awk '{ if (length($0) > m) m = length($0) } END { print m }' "$work/six/server.log")
[ "$longest" -le 8300 ] || fail "a line of $longest bytes was kept"

# --- A cut falls between characters, never inside one.
mkdir "$work/utf"
{ printf '2026-12-16 10:00:00.000 UTC [3] petrov@qor ERROR:  %s\n' "$(perl -CO -e 'print "я" x 9000')"; } |
  perl "$reader" "$work/utf" $((10 * MB)) 5 8192 "$MB" $((5 * MB))
iconv -f UTF-8 -t UTF-8 "$work/utf/server.log" >/dev/null 2>&1 || fail "a cut split a character"

# --- A stream from one user (three hundred failed statements of 100 kB, 30 MB sent): his lines
# stop at his hour's bound, said once; another user's line after them and the earlier record
# stay, and the files moved at entries' starts.
mkdir "$work/many"
{
  entry 1 kwt 'LOG:  the record of what came before'
  for i in $(seq 300); do failed "$i" petrov $((100 * 1024)); done
  entry 2 sokolova 'LOG:  after them'
} | perl "$reader" "$work/many" $((256 * 1024)) 5 8192 "$MB" $((5 * MB))
total=$(cat "$work/many"/server.log* | wc -c)
echo "three hundred failed statements of 100 kB: the kept files hold $total bytes"
grep -q 'the record of what came before' "$work/many"/server.log* || fail "the stream pushed an earlier line out"
grep -q 'after them' "$work/many/server.log" || fail "another user's line after the stream is missing"
[ "$(cat "$work/many"/server.log* | grep -c 'user "petrov" had the server write more than')" = 1 ] ||
  fail "the leaving out of petrov's lines was not said once"
for f in "$work/many"/server.log*; do
  [[ $(head -c 27 "$f") =~ ^2026-12-16\ 10:00:00\.000\ UTC$ ]] || [[ $(head -c 4 "$f") =~ ^20[0-9][0-9]$ ]] ||
    fail "$(basename "$f") begins inside an entry: $(head -c 60 "$f")"
done

# --- Failed logins under sixty thousand names (a name's own hour would never be spent): the lines
# that name any user stop at their hour's bound together, said once; the record before stays.
mkdir "$work/names"
{
  entry 1 kwt 'LOG:  the record of what came before'
  awk 'BEGIN { for (i = 0; i < 60000; i++) {
    printf "2026-12-16 10:00:00.000 UTC [%d] name%d@qor FATAL:  password authentication failed for user \"name%d\"\n", i, i, i
    printf "2026-12-16 10:00:00.000 UTC [%d] name%d@qor DETAIL:  Role \"name%d\" does not exist.\n", i, i, i } }'
} | perl "$reader" "$work/names" $((2 * MB)) 5 8192 "$MB" $((5 * MB))
grep -q 'the record of what came before' "$work/names"/server.log* || fail "failed logins pushed an earlier line out"
[ "$(cat "$work/names"/server.log* | grep -c 'the users had the server write more than 5242880 bytes this hour together')" = 1 ] ||
  fail "the leaving out of the users' lines together was not said once"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the server's log reader: all checks passed"
