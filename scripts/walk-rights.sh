#!/usr/bin/env bash
# Rights before typing, and the look of the clients list and the document card, walked in a real
# window (Xvfb, openbox, xdotool; not part of CI), a screenshot after each step:
# 1. the executor ivanova, whom the demo denies "Создание" on "Контрагенты", clicks a client's name
#    on the list, presses Insert and types "Тест Иванова" and Enter: no new row, a box says why and
#    takes the typing; psql reads every client before and after (none changed);
# 2. the list's heading ("Адрес" over the place's columns only) and the list sorted by "Вид
#    клиента" (a click on its title: by the kind's name, with its mark);
# 3. the clerk petrov opens the card of ВХ-0003 (Ctrl+K): its grids fill the window.
#   scripts/walk-rights.sh [OUTDIR]      (default: build/walk-rights)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_NAME_X/Y: a client's name on the list; QOR_WALK_KIND_X/Y: the title "Вид клиента".
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-rights}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

clients() { demo_query "SELECT id || ' ' || name FROM clients ORDER BY id"; }
clients >"$out/clients-before.txt"
status=0

# 1. ivanova's Insert on the counterparties.
click_client_name run-ivanova.log ivanova/ivanova
shot ivanova-clients
xdotool key Insert
box=$(poll 10 "$prog" first_window "Предупреждение")
if [ -n "$box" ]; then
  shot_window ivanova-refused "$box"
  # She types on: the box takes the letters and closes on the blank; the rest and Enter reach no
  # record.
  type_text "Тест Иванова"
  xdotool key Return
  echo "walk-rights: ivanova: Insert refused with a box" | tee "$out/ivanova.txt"
else
  type_text "Тест Иванова"
  xdotool key Return
  echo "walk-rights: ivanova: no box after Insert" | tee "$out/ivanova.txt"
  status=1
fi
sleep 1
shot ivanova-after
stop_program
clients >"$out/clients-after.txt"
echo "walk-rights: psql after ivanova's walk (select id, name from clients order by id):"
cat "$out/clients-after.txt"
if cmp -s "$out/clients-before.txt" "$out/clients-after.txt"; then
  echo "walk-rights: no client changed"
else
  echo "walk-rights: clients changed:" >&2
  diff "$out/clients-before.txt" "$out/clients-after.txt" >&2 || true
  status=1
fi

# 2. The list's heading and a sort by the looked-up kind (kwt).
log_in run-kwt.log kwt/kwt
walk_to_clients
sleep 2
shot clients-heading
xdotool mousemove --window "$win" "${QOR_WALK_KIND_X:-900}" "${QOR_WALK_KIND_Y:-190}" click 1
sleep 2
shot clients-sorted-by-kind
# The last column brought into sight: "Адрес" over the place's columns, the columns after it under
# no title.
xdotool key End
sleep 1
shot clients-heading-right
stop_program

# 3. petrov's card of ВХ-0003.
log_in run-petrov.log petrov/petrov
walk_to_third_letter
xdotool windowactivate --sync "$win" key ctrl+k
card=$(window "Карточка документа")
[ -n "$card" ] || { echo "walk-rights: no card (log: $out/run-petrov.log)" >&2; shot failed; exit 1; }
sleep 2
shot_window card "$card"
xdotool windowactivate --sync "$card" key Escape
sleep 1
ask=$(poll 6 "$prog" first_window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
sleep 1
stop_program
exit "$status"
