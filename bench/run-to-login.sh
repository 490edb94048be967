#!/usr/bin/env bash
# The time from starting scripts/run.sh to its login panel's window, on a virtual X display: a
# second start (the program built, the demo database made, its server stopped as the last run
# left it). One warm-up run, then ROUNDS measured ones; prints each and the median. Not in CI.
#   bench/run-to-login.sh [ROUNDS]      (default 5)
# QOR_DEMO_DB_DIR picks the demo database's folder as run.sh's does.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
# shellcheck source=scripts/x-tools.sh
. scripts/x-tools.sh
install_x_tools

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

# One run: seconds to the login panel's window; then the program ended and run.sh waited for.
once() {
  local log start pid win end
  log=$(mktemp)
  start=$EPOCHREALTIME
  scripts/run.sh >"$log" 2>&1 &
  pid=$!
  win=$(timeout 120 xdotool search --sync --name "Идентификация пользователя" 2>/dev/null | head -n 1 || true)
  end=$EPOCHREALTIME
  if [ -z "$win" ]; then
    echo "run-to-login: no login panel (log: $log)" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  # The program the window belongs to ends; run.sh then stops the server as after any run.
  kill "$(xdotool getwindowpid "$win")" 2>/dev/null || true
  wait "$pid" || true
  rm -f "$log"
  echo "$end - $start" | bc -l
}

once >/dev/null
times=()
for ((r = 0; r < rounds; ++r)); do
  t=$(once)
  printf 'run %d: %.2f s\n' $((r + 1)) "$t"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median: %.2f s (%d runs, load %s)\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, NR, "'"$(cut -d' ' -f1 /proc/loadavg)"'" }'
