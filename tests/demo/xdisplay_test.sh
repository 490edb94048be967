#!/usr/bin/env bash
# The walks' virtual display (scripts/x-tools.sh, start_xvfb): the number is the X server's own
# choice, never one another local user listens on (his abstract socket, with no file in
# /tmp/.X11-unix and no lock file, took the walk's clients when its own server failed there);
# only clients with the walk's cookie get in; a server that does not start stops the walk.
# Usage: xdisplay_test.sh SOURCE-ROOT. Skipped (77) without Xvfb, xauth, xdotool or python3.
set -uo pipefail
src=$1
for cmd in Xvfb xauth xdotool mcookie python3; do
  command -v "$cmd" >/dev/null || { echo "No $cmd: skipped."; exit 77; }
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
squatter=""
cleanup() {
  [ -n "$squatter" ] && kill "$squatter" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The other user: listening on the abstract sockets of the first four display numbers that have
# no lock file (the old choice looked at the files only), answering whoever connects.
python3 -c '
import socket, sys, time
held = []
for n in range(64):
    if len(held) == 4: break
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind("\0/tmp/.X11-unix/X%d" % n); s.listen(5); held.append((n, s))
    except OSError:
        pass
open(sys.argv[1], "w").write(" ".join(str(n) for n, _ in held) + "\n")
time.sleep(120)' "$work/squatted" &
squatter=$!
for _ in $(seq 100); do [ -s "$work/squatted" ] && break; sleep 0.1; done
read -r -a squatted <"$work/squatted"

mkdir "$work/walk"
out=$(cd "$src" && bash -c '. scripts/x-tools.sh; start_xvfb "$1"; echo "$DISPLAY $XAUTHORITY $xvfb"
  xdotool getdisplaygeometry; XAUTHORITY=/dev/null xdotool getdisplaygeometry 2>&1; kill "$xvfb"' x "$work/walk" 2>&1)
read -r display auth _ <<<"$(head -n 1 <<<"$out")"
[[ $display =~ ^:[0-9]+$ ]] || fail "no display: $out"
for n in "${squatted[@]}"; do
  [ "$display" != ":$n" ] || fail "the display $display is one another user listens on"
done
[ "$auth" = "$work/walk/xauthority" ] || fail "the authority file: $auth"
[ "$(stat -c %a "$work/walk/xauthority")" = 600 ] || fail "the authority file is open to others"
[[ $out == *$'\n'"1280 800"$'\n'* ]] || fail "a client with the cookie did not get in: $out"
[[ $out == *"Authorization required"* ]] || fail "a client without the cookie got in: $out"

# A server that does not start: the script stops with the server's own words, no display set.
mkdir "$work/bin" "$work/broken"
printf '#!/bin/sh\necho "Fatal server error: no screens found" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
out=$(cd "$src" && PATH="$work/bin:$PATH" bash -c '. scripts/x-tools.sh; start_xvfb "$1"; echo "walk went on on $DISPLAY"' \
  x "$work/broken" 2>&1)
rc=$?
[ "$rc" -ne 0 ] || fail "a display that did not start: the script went on (exit 0)"
[[ $out != *"walk went on"* ]] || fail "a display that did not start: the script went on: $out"
[[ $out == *"the virtual display did not start"*"no screens found"* ]] || fail "a display that did not start: $out"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the walks' display: all checks passed"
