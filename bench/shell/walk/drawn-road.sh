#!/usr/bin/env bash
# The login and the first list node timed to the moment they are drawn, in a real window on the
# demo database: Enter on the filled login panel is timed to the browser with its tree drawn, then,
# from "Справочники" reached by keys, Right Down is timed to the list of "Контрагенты" drawn. The
# time is the last drawing the X server reports after the key (drawn.c), so it holds every
# statement, layout pass, paint and flush of the step; the program is told nothing.
#   bench/shell/walk/drawn-road.sh CONNECTION ROUNDS PROGRAM [PROGRAM...]
# The programs run in turns within every round, pinned to core QOR_BENCH_CPU (the last by
# default). One line a run: "round N PROGRAM login MS node MS"; then the medians per program.
# It needs a display with a window manager in DISPLAY, for example:
#   Xvfb :185 -screen 0 1280x800x24 -nolisten tcp & DISPLAY=:185 openbox &
# and the connection text of a demo database (scripts/demo-db.sh start, with QOR_DEMO_DB_DIR set to
# a folder of the bench's own; ALTER SYSTEM SET log_statement = 'all' and log_line_prefix = '%m '
# there put each statement's time in its server.log beside the key's wall-clock time, which
# drawn prints).
# QOR_DRAWN_VERBOSE=1 lists every drawing of each step; QOR_DRAWN_QUIET (ms, default 1500) is the
# time without drawing that ends a step; drawings wholly below screen line QOR_DRAWN_BELOW (default
# 777: the status bar of the browser on a 1280x800 screen, whose clock ticks every second) are left
# out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
conn=$1 rounds=$2
shift 2
[ -n "${DISPLAY:-}" ] || { echo "drawn-road: DISPLAY is not set" >&2; exit 2; }
cpu=${QOR_BENCH_CPU:-$(($(nproc) - 1))}
tool=${TMPDIR:-/tmp}/drawn
# Installed here when missing: only this bench needs them.
need=()
for p in libx11-dev libxdamage-dev libxfixes-dev libxtst-dev xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
if [ ! "$tool" -nt "$here/drawn.c" ]; then
  cc -O2 -o "$tool" "$here/drawn.c" -lX11 -lXdamage -lXfixes -lXtst
fi
quiet=${QOR_DRAWN_QUIET:-1500}
below=${QOR_DRAWN_BELOW:-777}
verbose=()
[ -n "${QOR_DRAWN_VERBOSE:-}" ] && verbose=(-v)

window() {
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}

# One run of PROGRAM: prints "login MS node MS".
run() {
  local prog=$1 pid win out login node
  taskset -c "$cpu" "$prog" "$conn" kwt/kwt >"${TMPDIR:-/tmp}/drawn-road.log" 2>&1 &
  pid=$!
  win=$(window "Идентификация пользователя")
  [ -n "$win" ] || { echo "drawn-road: no login panel" >&2; kill "$pid"; return 1; }
  xdotool windowactivate --sync "$win"
  # The client library loads after the panel's first paint and the panel settles.
  sleep 1.5
  out=$("$tool" -q "$quiet" -b "$below" "${verbose[@]}" Return)
  login=$(printf '%s\n' "$out" | sed -n 's/^drawn \([^ ]*\) .*/\1/p')
  [ -z "${verbose[*]}" ] || printf '%s\n' "$out" >&2
  win=$(window "@QOR|Демо-Трейд")
  [ -n "$win" ] || { echo "drawn-road: no browser" >&2; kill "$pid"; return 1; }
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 100 72 click 1
  sleep 0.5
  xdotool key Right Down Down
  sleep 1.5
  out=$("$tool" -q "$quiet" -b "$below" "${verbose[@]}" Right Down)
  node=$(printf '%s\n' "$out" | sed -n 's/^drawn \([^ ]*\) .*/\1/p')
  [ -z "${verbose[*]}" ] || printf '%s\n' "$out" >&2
  xdotool windowclose "$win" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "login $login node $node"
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }

results=${TMPDIR:-/tmp}/drawn-road.$$
: >"$results"
for r in $(seq "$rounds"); do
  for p in "$@"; do
    line=$(run "$p") || continue
    echo "round $r $p $line"
    echo "$p $line" >>"$results"
  done
done
for p in "$@"; do
  l=$(awk -v p="$p" '$1 == p {print $3}' "$results" | median)
  n=$(awk -v p="$p" '$1 == p {print $5}' "$results" | median)
  echo "median $p login $l node $n"
done
rm -f "$results"
