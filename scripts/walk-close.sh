#!/usr/bin/env bash
# Closing the main window with an edit pending, in a real window (Xvfb, openbox, xdotool; not part
# of CI), twice: the program started with kwt/kwt, "Контрагенты" opened and its card's tab clicked,
# manual saving chosen in the options, the first counterparty's name edited in the card and posted
# (Ctrl+S), the window closed and "Сохранить изменения?" answered "Да"; psql reads the name; the
# program started again shows it. Then the same with "Нет": the name stays as it was.
#   scripts/walk-close.sh [OUTDIR]      (default: build/walk-close)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-close}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

name_query="SELECT name FROM clients WHERE id = 1"

# The program started, logged in, the counterparties' card on its page; LOG names the run's log.
open_card() {
  open_clients "$1"
  xdotool mousemove --window "$win" 455 89 click 1
}

# Manual saving in the options, the card's name edited (TEXT typed at its end) and posted.
edit_name() {
  xdotool key ctrl+alt+shift+space
  local opts
  opts=$(window "Параметры")
  [ -n "$opts" ] || { echo "walk-close: no options dialog" >&2; exit 1; }
  xdotool windowactivate --sync "$opts"
  xdotool mousemove --window "$opts" 20 278 click 1
  xdotool mousemove --window "$opts" 268 418 click 1
  xdotool windowactivate --sync "$win"
  # The name in the card: the cell beside "Наименование".
  edit_cell 620 146 "$1"
}

# The window closed; the question answered with KEYS; the program waited for.
close_answering() {
  # Alt+F4 asks the window manager to close it (windowclose would destroy it unasked).
  xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
  local ask
  ask=$(window "Вопрос пользователю")
  [ -n "$ask" ] || { echo "walk-close: no question on closing" >&2; shot failed; exit 1; }
  sleep 0.5
  shot_window "$1-question" "$ask"
  xdotool windowactivate --sync "$ask"
  # shellcheck disable=SC2086
  xdotool key $2
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$prog" 2>/dev/null; then
    shot "$1-still-open"
    echo "walk-close: the program did not end after the answer" >&2
    exit 1
  fi
  prog=""
}

# The program again: the card shows the name the server keeps; closed with nothing pending.
look_again() {
  open_card "$1.log"
  shot "$1"
  # Alt+F4 asks the window manager to close it (windowclose would destroy it unasked).
  xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  prog=""
}

before=$(demo_query "$name_query")
echo "walk-close: the name before: $before"

open_card yes.log
edit_name " (Да)"
shot yes-edited
close_answering yes Return
after_yes=$(demo_query "$name_query")
echo "walk-close: after \"Да\" psql reads: $after_yes"
look_again yes-again

open_card no.log
edit_name " (Нет)"
shot no-edited
# "Нет" is the button after "Да": Tab reaches it, the space bar presses it.
close_answering no "Tab space"
after_no=$(demo_query "$name_query")
echo "walk-close: after \"Нет\" psql reads: $after_no"
look_again no-again

status=0
[ "$after_yes" = "$before (Да)" ] || { echo "walk-close: \"Да\" did not save the edit" >&2; status=1; }
[ "$after_no" = "$after_yes" ] || { echo "walk-close: \"Нет\" did not undo the edit" >&2; status=1; }
exit $status
