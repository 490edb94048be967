#!/usr/bin/env bash
# The main window behind a modal window, walked in a real window (Xvfb, openbox, xdotool; not part
# of CI), a screenshot after each step. First the clerk petrov: "Документы" / "Входящие" / the third
# letter (ВХ-0003), Ctrl+K starts its card; a click on the first letter in the tree behind the card,
# then the main window's close box (the title bar's button) and Alt+F4 on it: the card stays on its
# letter and the program runs on (it once crashed here); the card's "Выход" leaves it, and the main
# window closes as usual. Then kwt: "Контрагенты", the first name edited in the list and closed
# with Enter, the window closed: while "Сохранить изменения?" is open, clicks on the tree behind it
# change nothing and bring no second box; "Нет" ends the program and psql finds the typed name nowhere.
#   scripts/walk-modal.sh [OUTDIR]      (default: build/walk-modal)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_OTHER_LETTER_Y: where the first letter stands in the tree; QOR_WALK_CLOSE_X/Y: the main
# window's close button; QOR_WALK_EXIT_X/Y: the card's "Выход"; QOR_WALK_FIRST_ROW_Y: the clients'
# first row.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-modal}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

status=0

# --- the card over the main window ---
start_program card.log petrov/petrov
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-modal: no browser after the login (log: $out/card.log)" >&2; shot failed; exit 1; }
walk_to_third_letter
shot letter
xdotool windowactivate --sync "$win" key ctrl+k
card=$(window "Карточка документа")
[ -n "$card" ] || { echo "walk-modal: no card (log: $out/card.log)" >&2; shot failed; exit 1; }
sleep 2
shot card-open

# A click on the first letter in the tree behind the card.
xdotool mousemove --window "$win" 150 "${QOR_WALK_OTHER_LETTER_Y:-126}" click 1
sleep 2
shot click-behind-card
# The main window's close button, then Alt+F4 given to the main window.
xdotool mousemove "${QOR_WALK_CLOSE_X:-1268}" "${QOR_WALK_CLOSE_Y:-10}" click 1
sleep 2
shot close-box-behind-card
xdotool windowfocus "$win" 2>/dev/null || true
xdotool key alt+F4
sleep 2
shot alt-f4-behind-card
if ! kill -0 "$prog" 2>/dev/null; then
  echo "walk-modal: the program ended with the card open (log: $out/card.log)" >&2
  status=1
elif [ -z "$(first_window "Карточка документа")" ]; then
  echo "walk-modal: the card went with the main window's close" >&2
  status=1
else
  echo "walk-modal: the card is still open and the program runs"
  card=$(first_window "Карточка документа")
  shot_window card-after "$card"
  # The card's "Выход" (its lower right button).
  xdotool windowactivate --sync "$card"
  xdotool mousemove --window "$card" "${QOR_WALK_EXIT_X:-760}" "${QOR_WALK_EXIT_Y:-440}" click 1
  ask=$(poll 6 "$prog" first_window "Подтверждение|Внимание|Вопрос")
  [ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
  sleep 2
  shot card-left
  xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
  ask=$(poll 10 "$prog" first_window "Подтверждение|Внимание|Вопрос")
  [ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$prog" 2>/dev/null && { echo "walk-modal: the main window did not close after the card" >&2; status=1; }
fi
grep -a -E "AddressSanitizer|Segmentation|core dumped" "$out/card.log" && status=1
# A program left running goes before the next one starts.
if kill -0 "$prog" 2>/dev/null; then
  kill "$prog" 2>/dev/null || true
  wait "$prog" 2>/dev/null || true
fi
prog=""

# --- a click behind "Сохранить изменения?" ---
name_query="SELECT count(*) FROM clients WHERE name LIKE '%(behind)%'"
before=$(demo_query "$name_query")
open_clients question.log
# The list's name cell of the first row (below the three lines of titles), edited and closed with
# Enter: the row stays in edit.
xdotool mousemove --window "$win" 505 "${QOR_WALK_FIRST_ROW_Y:-220}" click 1
sleep 0.3
xdotool key F2 End
xdotool type --delay 60 -- " (behind)"
sleep 0.3
xdotool key Return
shot edited
xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
ask=$(window "Вопрос пользователю")
[ -n "$ask" ] || { echo "walk-modal: no question on closing" >&2; shot failed; exit 1; }
sleep 0.5
shot_window question "$ask"
# Clicks on the tree behind the question: its top node, then a book further down.
xdotool mousemove --window "$win" 100 72 click 1
sleep 1
xdotool mousemove --window "$win" 120 130 click 1
sleep 2
shot click-behind-question
second=$(xdotool search --onlyvisible --name "Внимание|Ошибка|Прерывание" 2>/dev/null | head -n 1 || true)
if [ -n "$second" ]; then
  shot_window second-box "$second"
  echo "walk-modal: a click behind the question brought a second box" >&2
  status=1
fi
if [ -z "$(first_window "Вопрос пользователю")" ]; then
  echo "walk-modal: the question went with the click behind it" >&2
  status=1
else
  ask=$(first_window "Вопрос пользователю")
  shot_window question-after "$ask"
  # "Нет" is the button after "Да": Tab reaches it, the space bar presses it.
  xdotool windowactivate --sync "$ask" key Tab space
fi
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && { shot still-open; echo "walk-modal: the program did not end after Нет" >&2; status=1; }
prog=""
after=$(demo_query "$name_query")
echo "walk-modal: names with \"(behind)\" before: $before; after \"Нет\" psql counts: $after"
[ "$after" = "$before" ] || { echo "walk-modal: the name typed was saved" >&2; status=1; }
exit $status
