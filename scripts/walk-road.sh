#!/usr/bin/env bash
# Walks the main road in a real window: a virtual X display with a small window manager, the
# program that scripts/run.sh starts, real keys sent to it and a screenshot of the whole screen after
# each step. Installs what is missing (quick when present). Not part of CI.
#   scripts/walk-road.sh [OUTDIR]      (default: build/walk-road)
# Steps: the login panel filled with kwt/kwt; Enter: the browser with the company tree; the tree's
# "Справочники" opened by keys; F11 hides and shows the tree; "Контрагенты" opened, its list in a
# grid; the card's tab clicked; manual saving chosen in the options (Ctrl+Alt+Shift+Space); the
# first counterparty's name edited in the card, the second one's code in the list, each posted by
# Ctrl+S; the commit button clicked and the question answered Yes; psql on the demo database reads
# both; the report node "Итоги заказов" under "Отчёты" opens its window; the window menu dropped
# down.
# The demo database is one of the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between
# walks): the edits it commits stay there and reach no other user's demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-road}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}

# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

scripts/run.sh kwt/kwt >"$out/run.log" 2>&1 &
prog=$!
# The build and the demo database come first: the wait for the window starts when the program does.
while kill -0 "$prog" 2>/dev/null && ! grep -q '^run: the demo database' "$out/run.log"; do sleep 1; done
win=$(window "Идентификация пользователя")
[ -n "$win" ] || { echo "walk-road: no login panel (log: $out/run.log)" >&2; exit 1; }
shot login
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-road: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
shot browser
xdotool windowactivate --sync "$win"
# A click on the tree's top node gives the tree the focus; the keys then open the root and walk
# down to its second section ("Справочники"), which opens as the selection moves.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
xdotool key Right Down Down
shot books
# F11 hides the tree and shows it again.
xdotool key F11
shot tree-hidden
xdotool key F11
shot tree-shown
# "Контрагенты", the first book under "Справочники": its list in a grid beside the tree.
xdotool key Right Down
shot clients
# The card of the current counterparty on its own page: the tab beside the list's.
xdotool mousemove --window "$win" 455 89 click 1
shot card
# Manual saving in the options: the autosave box (its group's place in the dialog), then OK.
xdotool key ctrl+alt+shift+space
opts=$(window "Параметры")
if [ -n "$opts" ]; then
  xdotool windowactivate --sync "$opts"
  shot options
  shot_window options-dialog "$opts"
  xdotool mousemove --window "$opts" 20 278 click 1
  shot options-manual
  xdotool mousemove --window "$opts" 268 418 click 1
else
  echo "walk-road: no options dialog" >&2
fi
xdotool windowactivate --sync "$win"
# The name in the card: the cell beside "Наименование".
edit_cell 620 146 " (проверено)"
shot card-edited
# The second counterparty's code in the list (its row below the three title rows).
xdotool mousemove --window "$win" 360 89 click 1
sleep 0.5
edit_cell 770 239 "-Р"
shot list-edited
# The commit button of the tool bar; the question answered Yes.
xdotool mousemove --window "$win" 253 34 click 1
ask=$(window "Подтверждение|Внимание|Вопрос")
shot commit-question
[ -n "$ask" ] && sleep 0.5 && shot_window commit-question-dialog "$ask"
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
shot committed
# A second connection reads both changes.
conn=$(sed -n 's/^run: the demo database: //p' "$out/run.log" | head -n 1)
host=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^HostName=//p')
port=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^Port=//p')
db=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^Database=//p')
psql=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)
# As the user who logged in: his role, his password (in the environment, off the command line).
PGPASSWORD=kwt "$psql" -X -h "$host" ${port:+-p "$port"} -U kwt -d "$db" -A -t \
  -c "SELECT id || ': ' || name || ' / ' || code FROM clients WHERE id IN (1, 2) ORDER BY id" \
  >"$out/second-connection.txt" 2>&1 || true
echo "walk-road: a second connection reads:"
cat "$out/second-connection.txt"
# The report node "Итоги заказов" under "Отчёты". A click on the tree's root (lower now: the tab
# bar the walk opened stands above the tree) folds the tree and opens its first section, whose view
# takes the focus; a second click on that section gives the tree the keys back. From the last top
# node ("Избранное", folded, as "Администрирование" is) up to "Отчёты", opened, its first node: the
# stored object script's window of its own.
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 100 91 click 1
sleep 2
xdotool mousemove --window "$win" 100 108 click 1
sleep 1
for k in End Up Up Right Down; do xdotool key "$k"; sleep 0.7; done
# The browser takes the node's name as its title too: the script's window is the other one.
total=$(poll 20 "$prog" other_window "Итоги заказов")
shot orders-total
if [ -n "$total" ]; then
  sleep 0.5
  shot_window orders-total-window "$total"
  xdotool windowclose "$total" 2>/dev/null || true
else
  echo "walk-road: no window of the report node" >&2
fi
xdotool windowactivate --sync "$win"
# The window menu's tool button drops its menu down (from its arrow: the button itself runs its action).
xdotool mousemove --window "$win" 1229 34 click 1
shot menu
# The menu by itself (a window of another visual too): the window under the pointer moved onto it.
sleep 0.5
pop=$(xdotool mousemove --window "$win" 1180 70 getmouselocation --shell | sed -n 's/^WINDOW=//p')
[ -n "$pop" ] && shot_window menu-popup "$pop"
xdotool key Escape
xdotool windowclose "$win" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
