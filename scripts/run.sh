#!/usr/bin/env bash
# Installs what is missing, builds the program, creates and starts the local demo database
# (scripts/demo-db.sh: kept between runs in a per-user folder) and starts the program on it with
# the demo's connection text and the arguments given here ("kwt/kwt" fills the login panel). The
# server this run started stops when the last program using it has ended.
set -euo pipefail

# Every local user reads a process's arguments (ps): a password given as "USER/PASSWORD" leaves
# this script's own at once. The script starts again with "USER/" in its place and the password in
# its environment (QOR_PASSWORD), which only this user reads; it is taken from there and unset, so
# that nothing this script starts (the build, the server) inherits it, and handed only to the
# program, again in its environment: no argument of the program holds it at any moment. To keep
# it out of this script's arguments too, give it as QOR_PASSWORD=... scripts/run.sh USER/.
args=()
pass=""
for a in "$@"; do
  if [ -z "$pass" ] && [[ $a != *=* && $a == */?* ]]; then
    pass=${a#*/}
    args+=("${a%%/*}/")
  else
    args+=("$a")
  fi
done
if [ -n "$pass" ]; then
  QOR_PASSWORD=$pass exec "$0" "${args[@]}"
fi
login_pass=${QOR_PASSWORD-}
unset QOR_PASSWORD
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

# The demo server starts while the build is checked (or made): the program starts only once the
# server answers, so its login never meets a server that is not up yet. The folder's lock orders
# the stop after the start, should the build fail first.
export QOR_DEMO_CLIENT=$$
server=$(mktemp)
trap 'scripts/demo-db.sh stop; rm -f "$server"' EXIT
# A signal ends bash without its EXIT trap: stopped during the build or the server's start, the
# script still stops the server it started. Bash runs a trap only once the foreground command has
# ended, so the long steps run in the background and are waited for: a signal is answered at once,
# and the step's whole process group (the build's compilers) stops with the script.
step=""
stop_step() {
  if [ -n "$step" ]; then kill -TERM -- "-$step" 2>/dev/null || kill -TERM "$step" 2>/dev/null || true; fi
}
trap 'stop_step; exit 143' TERM
trap 'stop_step; exit 129' HUP
trap 'stop_step; exit 130' INT
# run_step COMMAND...: the command in a process group of its own, waited for.
run_step() {
  setsid "$@" <&0 &
  step=$!
  local status=0
  wait "$step" || status=$?
  step=""
  return "$status"
}
scripts/demo-db.sh start >"$server" &
starting=$!

build="$root/build/release"
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"
if [ ! -f "$build/build.ninja" ]; then
  run_step cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold \
    -DQOR_TESTS=OFF >/dev/null
fi
run_step cmake --build "$build" -j "$(nproc)"

wait "$starting" || exit 1
conn=$(cat "$server")
echo "run: the demo database: $conn"
# Without a graphical session the toolkit would abort with a core dump: say so in one line.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: the program needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
  exit 1
fi
# The connection text first (it holds "=" and ";"), then what the user gave, such as "kwt/"; the
# password in the program's environment only.
# The program is this script's child, waited for: this script stopped (a signal) stops it first, so
# the server's stop on exit never leaves a program running on a server that went away. Killed
# outright (KILL, which no trap sees), this script still takes the program with it: the kernel
# sends the program TERM when its parent dies, and the demo database, which counts this script
# as its client, sees no program left behind on it.
if [ -n "$login_pass" ]; then
  QOR_PASSWORD=$login_pass setpriv --pdeathsig TERM -- "$build/app/qor" "$conn" "$@" &
else
  setpriv --pdeathsig TERM -- "$build/app/qor" "$conn" "$@" &
fi
program=$!
trap 'kill -TERM "$program" 2>/dev/null' TERM INT HUP
status=0
wait "$program" || status=$?
# A signal ends the wait before the program: wait for the program's own end.
while kill -0 "$program" 2>/dev/null; do
  status=0
  wait "$program" || status=$?
done
exit "$status"
