#!/usr/bin/env bash
# The login under load, walked in a real window (Xvfb, openbox, xdotool; not part of CI): with a
# CPU burner on every core, the program is started COUNT times; each time Enter on the login panel
# (kwt/kwt) and, once the window's title says the user is in, its X state is read: the panel and
# the browser are one X window, which must be mapped (xwininfo's "IsViewable") and managed by the
# window manager (a WM_STATE of 1, Normal). A start whose window is not is a black screen: grabbed,
# counted and left for the log. The last line gives the count.
#   scripts/walk-login-load.sh [OUTDIR] [COUNT]      (default: build/walk-login-load, 50)
# QOR_WALK_BURNERS sets the number of burners (default: one per core; 0 for none); QOR_WALK_PROGRAM
# the program (default build/release/app/qor, built by scripts/run.sh; a copy keeps a build to
# compare with). QOR_WALK_TRACE=1 keeps, for each start, the window's X events (run-N.xev: its
# map, unmap, reparent and property changes in the server's order, as xev reads them) and the
# window manager's own log of the events it took (wm.log, marked at each start), and counts the
# times the window was unmapped after Enter (none when the panel becomes the browser in place).
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between
# walks).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -z "${QOR_WALK_TRACE:-}" ] || export QOR_WALK_WM_DEBUG=1
out=${1:-build/walk-login-load}
count=${2:-50}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

# The demo server stays up between the starts (this script is one of its clients): each start then
# costs the program's own start and login, not the server's.
use_own_folders
conn=$(QOR_DEMO_CLIENT=$$ scripts/demo-db.sh start)
program=${QOR_WALK_PROGRAM:-build/release/app/qor}
[ -x "$program" ] || { echo "walk-login-load: no program at $program (scripts/run.sh builds it)" >&2; exit 1; }
burners=""
tracer=""
stop_all() {
  # shellcheck disable=SC2086
  [ -z "$burners" ] || kill $burners 2>/dev/null || true
  [ -z "$tracer" ] || kill "$tracer" 2>/dev/null || true
  QOR_DEMO_CLIENT=$$ scripts/demo-db.sh stop || true
  cleanup
}
trap stop_all EXIT
for _ in $(seq "${QOR_WALK_BURNERS:-$(nproc)}"); do
  (while :; do :; done) &
  burners="$burners $!"
done

black=0
for i in $(seq "$count"); do
  log="run-$i.log"
  # As scripts/run.sh starts it: the password in the environment only.
  QOR_PASSWORD=kwt setpriv --pdeathsig TERM -- "$program" "$conn" kwt/ >"$out/$log" 2>&1 &
  prog=$!
  panel=$(window "Идентификация пользователя")
  [ -n "$panel" ] || { echo "walk-login-load: no login panel (log: $out/$log)" >&2; exit 1; }
  if [ -n "${QOR_WALK_TRACE:-}" ]; then
    echo "walk-login-load: start $i: window $panel" >>"$out/wm.log"
    xev -id "$panel" -event structure -event property >"$out/run-$i.xev" 2>&1 &
    tracer=$!
    sleep 0.5
  fi
  xdotool windowactivate --sync "$panel" key Return 2>/dev/null || xdotool key --window "$panel" Return
  # The title changes once the login is through, whether or not the window shows.
  titled=""
  for _ in $(seq 240); do
    titled=$(xdotool getwindowname "$panel" 2>/dev/null | grep -E "@QOR|Демо-Трейд" || true)
    [ -n "$titled" ] && break
    kill -0 "$prog" 2>/dev/null || break
    sleep 0.5
  done
  # The window system's answers are given time to come: the browser maximised and drawn.
  sleep 3
  map=$(xwininfo -id "$panel" 2>/dev/null | sed -n 's/^ *Map State: //p')
  state=$(xprop -id "$panel" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p')
  load=$(cut -d' ' -f1 /proc/loadavg)
  unmaps=""
  [ -z "$tracer" ] || unmaps=", unmapped $(grep -c '^UnmapNotify' "$out/run-$i.xev" || true) times after Enter"
  if [ -z "$titled" ] || [ "$map" != IsViewable ] || [ "$state" != Normal ]; then
    black=$((black + 1))
    echo "walk-login-load: start $i: BLACK (title '${titled:-none}', map '${map:-none}', WM_STATE '${state:-none}', load $load$unmaps; log $out/$log)"
    shot "black-$i"
    xprop -id "$panel" >"$out/black-$i.xprop" 2>&1 || true
  else
    echo "walk-login-load: start $i: shown (map $map, WM_STATE $state, load $load$unmaps)"
    [ "$i" -ne 1 ] || shot browser
  fi
  kill "$prog" 2>/dev/null || true
  wait "$prog" 2>/dev/null || true
  prog=""
  if [ -n "$tracer" ]; then
    kill "$tracer" 2>/dev/null || true
    wait "$tracer" 2>/dev/null || true
    tracer=""
  fi
done
echo "walk-login-load: $black of $count starts black"
