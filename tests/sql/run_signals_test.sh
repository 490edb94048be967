#!/usr/bin/env bash
# scripts/run.sh stopped by TERM, INT or HUP while it builds: it ends at once (not when the build
# does), the build's processes end with it, and the demo server it started is stopped. run.sh runs
# from a copy of the checkout's script with stand-ins for setup, the demo database and cmake.
# Usage: run_signals_test.sh SOURCE-ROOT WORK
set -uo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/root/scripts" "$work/bin"
cp "$src/scripts/run.sh" "$work/root/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/setup.sh"
cat >"$work/root/scripts/demo-db.sh" <<STANDIN
#!/bin/sh
[ "\$1" = stop ] && echo stopped >>"$work/stopped"
[ "\$1" = start ] && echo "HostName=stand-in"
exit 0
STANDIN
# The build: a compiler of its own (a child) that runs long, as ninja's do.
cat >"$work/bin/cmake" <<STANDIN
#!/bin/sh
if [ "\$1" != --build ]; then mkdir -p "$work/root/build/release"; exit 0; fi
echo \$\$ >"$work/builder"
sleep 60 &
echo \$! >"$work/compiler"
sleep 60
STANDIN
chmod +x "$work/root/scripts/"*.sh "$work/bin/cmake"

failures=0
for sig in TERM INT HUP; do
  rm -f "$work/stopped" "$work/compiler"
  # A job started in the background of a script ignores INT: run.sh gets the default back.
  PATH="$work/bin:$PATH" env --default-signal=INT,TERM,HUP "$work/root/scripts/run.sh" >"$work/$sig.log" 2>&1 &
  run=$!
  for _ in $(seq 100); do [ -s "$work/compiler" ] && break; sleep 0.1; done
  if [ ! -s "$work/compiler" ]; then
    echo "FAIL: $sig: the stand-in build did not start" >&2
    cat "$work/$sig.log" >&2
    failures=$((failures + 1))
    kill -KILL "$run" 2>/dev/null
    continue
  fi
  kill "-$sig" "$run"
  ended=0
  # At once: well before the build's 60 s, with room for a slow machine.
  for _ in $(seq 100); do
    if ! kill -0 "$run" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if [ "$ended" = 0 ]; then
    echo "FAIL: $sig: run.sh still runs 10 s after the signal" >&2
    failures=$((failures + 1))
    kill -KILL "$run" 2>/dev/null
  fi
  wait "$run" 2>/dev/null
  compiler=$(cat "$work/compiler")
  # run.sh signals the build's group and ends: the compiler ends once the busy machine schedules
  # it. A process that ended may wait as a zombie for its new parent to read its status.
  alive() { kill -0 "$compiler" 2>/dev/null && [ "$(ps -o stat= -p "$compiler" | cut -c1)" != Z ]; }
  for _ in $(seq 50); do alive || break; sleep 0.1; done
  if alive; then
    echo "FAIL: $sig: the build's compiler outlived run.sh" >&2
    failures=$((failures + 1))
    kill -KILL "$compiler" "$(cat "$work/builder")" 2>/dev/null
  fi
  if ! grep -q stopped "$work/stopped" 2>/dev/null; then
    echo "FAIL: $sig: the demo server was not stopped" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && echo "run.sh answers TERM, INT and HUP during the build"
exit $((failures > 0))
