#!/usr/bin/env bash
# Closing the main window with an edit pending, in a real window (Xvfb, openbox, xdotool; not part
# of CI), twice: the program started with kwt/kwt, "Контрагенты" opened and its card's tab clicked,
# manual saving chosen in the options, the first counterparty's name edited in the card and posted
# (Ctrl+S), the window closed and "Сохранить изменения?" answered "Да"; psql reads the name; the
# program started again shows it. Then the same with "Нет": the name stays as it was.
# Then nothing posted: the name edited in the list and closed with Enter (the row stays in edit),
# and again with the text left in the open cell editor; each time the window manager's close is
# answered "Да" and psql reads the name. Last, Alt+Y in the list's name cell twice (the object's
# content hidden and shown again), Down, the window closed: nothing was typed and psql reads the
# name and code as they were.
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
edit_name " (yes)"
shot yes-edited
close_answering yes Return
after_yes=$(demo_query "$name_query")
echo "walk-close: after \"Да\" psql reads: $after_yes"
look_again yes-again

open_card no.log
edit_name " (no)"
shot no-edited
# "Нет" is the button after "Да": Tab reaches it, the space bar presses it.
close_answering no "Tab space"
after_no=$(demo_query "$name_query")
echo "walk-close: after \"Нет\" psql reads: $after_no"
look_again no-again

# The list's name cell of the first row (the first counterparty, the card's record): the title
# "Наименование" stands above it.
list_name_cell() {
  xdotool mousemove --window "$win" 505 199 click 1
  sleep 0.3
}

# The name typed in the list (TEXT at its end), then KEYS (Return, or nothing: the editor stays).
type_in_list() {
  list_name_cell
  xdotool key F2 End
  xdotool type --delay 60 -- "$1"
  sleep 0.3
  # shellcheck disable=SC2086
  [ -n "$2" ] && xdotool key $2
  return 0
}

open_clients enter.log
type_in_list " (Enter)" Return
shot enter-edited
close_answering enter Return
after_enter=$(demo_query "$name_query")
echo "walk-close: after Enter, the close and \"Да\" psql reads: $after_enter"

open_clients typing.log
# Latin letters, as in every typed step: under load xdotool drops the Cyrillic letters it types
# through a spare key.
type_in_list " (editor)" ""
shot typing-edited
close_answering typing Return
after_typing=$(demo_query "$name_query")
echo "walk-close: with the editor open, after the close and \"Да\" psql reads: $after_typing"

code_query="SELECT name || ' | ' || code FROM clients WHERE id = 1"
before_alt=$(demo_query "$code_query")
open_clients alt-y.log
list_name_cell
shot alt-y-before
xdotool key alt+y
shot alt-y-once
xdotool key alt+y
shot alt-y-twice
xdotool key Down
sleep 0.5
shot alt-y-down
xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
ask=$(poll 10 "$prog" first_window "Вопрос пользователю")
if [ -n "$ask" ]; then
  shot_window alt-y-question "$ask"
  echo "walk-close: closing after Alt+Y asked a question: something was typed" >&2
  xdotool windowactivate --sync "$ask" key Tab space
fi
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
prog=""
after_alt=$(demo_query "$code_query")
echo "walk-close: after Alt+Y twice and Down psql reads: $after_alt"

status=0
[ "$after_yes" = "$before (yes)" ] || { echo "walk-close: \"Да\" did not save the edit" >&2; status=1; }
[ "$after_no" = "$after_yes" ] || { echo "walk-close: \"Нет\" did not undo the edit" >&2; status=1; }
[ "$after_enter" = "$after_no (Enter)" ] || { echo "walk-close: the row closed with Enter was lost" >&2; status=1; }
[ "$after_typing" = "$after_enter (editor)" ] || { echo "walk-close: the open cell editor's text was lost" >&2; status=1; }
if [ -n "$ask" ] || [ "$after_alt" != "$before_alt" ]; then echo "walk-close: Alt+Y typed into the list" >&2; status=1; fi
exit $status
