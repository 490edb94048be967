#!/usr/bin/env bash
# A lost connection and the last defects a new user met, walked in a real window (Xvfb, openbox,
# xdotool; not part of CI), a screenshot after each step: kwt opens "Контрагенты"; the demo
# server stops under the open list; F9 says in Russian that the line broke, F9 again that the
# server is away (each box grabbed on the screen, above the browser, and as its own window); the
# server starts again and F9 reads the list back (psql counts the clients). Then in "Реестры" the
# shortcut "Договор № 7 (ярлык)" shows the contract's states, and in "Журналы регистрации" typing
# "вх" moves to the incoming letters' register.
#   scripts/walk-connection.sh [OUTDIR]      (default: build/walk-connection)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-connection}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
# shellcheck source=scripts/pg-common.sh
. scripts/pg-common.sh

# The box the program shows now, grabbed with the screen under it and by itself, then answered.
grab_box() {
  local box
  box=$(window "Внимание")
  [ -n "$box" ] || { echo "walk-connection: no box ($1; log: $out/run.log)" >&2; shot failed; exit 1; }
  shot "$1-screen"
  shot_window "$1" "$box"
  xdotool windowactivate --sync "$box" key Return
  sleep 1
}

open_clients run.log
# The list's first row clicked: F9 is the grid's key.
xdotool mousemove --window "$win" 560 258 click 1
shot clients

# The server stops under the open list.
as_owner "$bin/pg_ctl" -D "$QOR_DEMO_DB_DIR/data" -m fast -w stop >/dev/null
xdotool windowactivate --sync "$win" key F9
grab_box line-broke
xdotool windowactivate --sync "$win" key F9
grab_box server-away
shot list-kept

# Back: F9 reads the list over a new connection.
QOR_DEMO_CLIENT=$$ scripts/demo-db.sh start >/dev/null
xdotool windowactivate --sync "$win" key F9
sleep 2
shot list-back
echo "walk-connection: the clients the server holds: $(demo_query "SELECT count(*) FROM clients")"

# "Реестры" (the top node's third section): the contract's shortcut, the second item.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
for k in Left Right Down Down Down Right Down Down; do
  xdotool key "$k"
  sleep 2
done
shot shortcut-contract

# "Журналы регистрации", the next item: typing searches the registers.
xdotool key Down
sleep 3
xdotool mousemove --window "$win" 400 140 click 1
sleep 1
xdotool type --delay 150 "вх"
sleep 1
shot journal-search

close_program
QOR_DEMO_CLIENT=$$ scripts/demo-db.sh stop || true
