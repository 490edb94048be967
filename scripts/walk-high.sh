#!/usr/bin/env bash
# The road's high points walked in a real window (Xvfb, openbox, xdotool; not part of CI), a
# screenshot after each step: kwt logs in and opens "Справочники" / "Контрагенты"; a click on the
# title "Наименование" sorts the list; in the card a name typed at the end of its cell and closed
# with Enter shows at once, and Ctrl+S saves it; with manual saving a code posted in the list and
# rolled back ("Отменить изменения?" answered Yes) shows the server's value again; a second window
# (Ctrl+N) opens "Избранное" / "Сотрудники (ярлык)" with its own list and heading. psql reads the
# name saved and the code rolled back.
#   scripts/walk-high.sh [OUTDIR]      (default: build/walk-high)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-high}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

open_clients run.log
shot clients

# The title "Наименование" clicked: the list sorted by the name, its mark on the title.
xdotool mousemove --window "$win" 505 172 click 1
shot sorted

# The card: the name's cell, F2, " 3" typed at its end, Enter: the cell shows it at once.
xdotool mousemove --window "$win" 455 89 click 1
sleep 0.5
xdotool mousemove --window "$win" 620 146 click 1
sleep 0.3
xdotool key F2 End
xdotool type --delay 60 -- " 3"
sleep 0.3
xdotool key Return
shot card-enter
xdotool key ctrl+s
shot card-saved

# Manual saving in the options; the list's page; the current counterparty's code edited, posted.
xdotool key ctrl+alt+shift+space
opts=$(window "Параметры")
[ -n "$opts" ] || { echo "walk-high: no options dialog" >&2; exit 1; }
xdotool windowactivate --sync "$opts"
xdotool mousemove --window "$opts" 20 278 click 1
xdotool mousemove --window "$opts" 268 418 click 1
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 360 89 click 1
sleep 0.5
# A cell of the first row clicked; Ctrl+Left to the first column, Right twice to "Код".
xdotool mousemove --window "$win" 400 199 click 1
sleep 0.3
xdotool key ctrl+Left Right Right F2 End
xdotool type --delay 60 -- "-О"
sleep 0.3
xdotool key ctrl+s
shot list-edited
# The rollback button of the tool bar; the question answered Yes.
xdotool mousemove --window "$win" 280 34 click 1
ask=$(window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] && sleep 0.5 && shot_window rollback-question "$ask"
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
xdotool windowactivate --sync "$win"
shot rolled-back

# A second window: Ctrl+N, then in its tree "Избранное" (the root's last section) and its second
# shortcut, "Сотрудники (ярлык)".
xdotool key ctrl+n
sleep 1
shot second-window
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
xdotool key Right End Right Down Down
shot second-window-employees

xdotool windowclose "$win" 2>/dev/null || true
ask=$(window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Escape
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
# The first counterparty (its name saved from the card) and the first by name (its code rolled back).
echo "walk-high: the server holds:"
demo_query "SELECT id || ': ' || name || ' / ' || code FROM clients WHERE id IN (1, 13) ORDER BY id" | tee "$out/server.txt"
