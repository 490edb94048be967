#!/usr/bin/env bash
# The clipboard's whole-column and table pastes on the clients list, walked in a real window
# (Xvfb, openbox, xdotool, xclip; not part of CI), a screenshot after each step, psql before and
# after each:
# 1. kwt, the column "Примечание", a text on the clipboard, Ctrl+D: the program asks first
#    (naming the column and the number of rows); "Нет": no note changes;
# 2. ivanova, whom the demo denies "Создание" on "Контрагенты", two lines on the clipboard, as
#    Windows programs copy them (CR LF) and as Linux ones do (LF), Ctrl+V on a client's name: no
#    row, no counter spent, a box says why; closing asks nothing.
# 3. kwt, "Подразделения", the column "Подразделение", a table on the clipboard, Shift+Insert, one
#    case at a time: ditto marks (the grid's own copy before it quoted), inch marks, a lone opening
#    quote, a spreadsheet's quoted cell of two lines, a tab at the end, lines ended by CR alone.
#    Each pasted line is a department of its own (none joined, none lost): psql counts them.
# 4. kwt, "Контрагенты", from a client's name, Shift+Insert, one case at a time: a spreadsheet's
#    row whose first cell holds a tab and a line break (CR LF ends, and LF ends after a plain row):
#    one client per row, the tab and the line break in his name; two rows and a trailing blank
#    line: two clients, no box, no empty row begun; a refused middle row (blank name): the first
#    row saved, a box naming the rows saved and not, none left in insert (closing asks nothing).
#   scripts/walk-clipboard.sh [OUTDIR]      (default: build/walk-clipboard)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_NAME_X/Y: a client's name on the list; QOR_WALK_DEPT_X/Y: the first department's name.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-clipboard}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
install_x_tools xclip

notes() { demo_query "SELECT coalesce(note, '(null)') || ' | ' || count(*) FROM clients GROUP BY note ORDER BY 1"; }
state() {
  echo "clients: $(demo_query "SELECT count(*) FROM clients")"
  echo "counters: $(demo_query "SELECT string_agg(\"ID\" || ':' || \"VALUE\", ',' ORDER BY \"ID\") FROM counters")"
  notes
}
# TEXT owned by xclip as the clipboard, for the program's pastes; the previous owner ends.
clip=""
set_clipboard() {
  [ -n "$clip" ] && kill "$clip" 2>/dev/null || true
  printf '%b' "$1" | xclip -selection clipboard -i -quiet &
  clip=$!
  others="$others $clip"
  sleep 0.5
}
status=0

# 1. kwt's Ctrl+D on "Примечание", answered Нет.
state >"$out/kwt-before.txt"
click_client_name run-kwt.log kwt/kwt
# "Примечание" is the third column from the end.
xdotool key End Left Left
sleep 0.5
shot kwt-note-column
set_clipboard "Текст из буфера (прогулка)"
xdotool key ctrl+d
ask=$(poll 10 "$prog" first_window "Подтверждение")
if [ -n "$ask" ]; then
  shot_window kwt-ctrl-d-question "$ask"
  answer_no "$ask"
  echo "walk-clipboard: kwt: Ctrl+D asked first; answered Нет" | tee "$out/kwt.txt"
else
  echo "walk-clipboard: kwt: Ctrl+D asked nothing" | tee "$out/kwt.txt"
  status=1
fi
sleep 1
shot kwt-after
stop_program
[ -z "$asked" ] || echo "walk-clipboard: kwt: closing asked (the grab above)" | tee -a "$out/kwt.txt"
state >"$out/kwt-after.txt"
echo "walk-clipboard: psql before and after kwt's Ctrl+D:"
echo "-- before"; cat "$out/kwt-before.txt"; echo "-- after"; cat "$out/kwt-after.txt"
cmp -s "$out/kwt-before.txt" "$out/kwt-after.txt" || { echo "walk-clipboard: kwt's Ctrl+D changed the data" >&2; status=1; }

# 2. ivanova's paste of CR LF and of LF lines.
state >"$out/ivanova-before.txt"
click_client_name run-ivanova.log ivanova/ivanova
shot ivanova-clients
for ends in crlf lf; do
  if [ "$ends" = crlf ]; then
    set_clipboard "Вставка Ивановой 1\t\r\nВставка Ивановой 2\t\r\n"
  else
    set_clipboard "Вставка Ивановой 1\nВставка Ивановой 2\n"
  fi
  xdotool key ctrl+v
  box=$(poll 10 "$prog" first_window "Предупреждение")
  if [ -n "$box" ]; then
    shot_window "ivanova-paste-$ends-refused" "$box"
    xdotool windowactivate --sync "$box" key Return
    echo "walk-clipboard: ivanova: the $ends paste refused with a box" | tee -a "$out/ivanova.txt"
  else
    echo "walk-clipboard: ivanova: no box after the $ends paste" | tee -a "$out/ivanova.txt"
    status=1
  fi
  sleep 1
  shot "ivanova-after-$ends"
done
stop_program
if [ -n "$asked" ]; then
  echo "walk-clipboard: ivanova: closing asked though nothing changed" | tee -a "$out/ivanova.txt"
  status=1
fi
state >"$out/ivanova-after.txt"
echo "walk-clipboard: psql before and after ivanova's pastes:"
echo "-- before"; cat "$out/ivanova-before.txt"; echo "-- after"; cat "$out/ivanova-after.txt"
cmp -s "$out/ivanova-before.txt" "$out/ivanova-after.txt" || { echo "walk-clipboard: ivanova's paste changed the data" >&2; status=1; }

# 3. kwt's table pastes on "Подразделения", from its column "Подразделение".
last=$(demo_query "SELECT coalesce(max(id), 0) FROM departments")
log_in run-kwt-paste.log kwt/kwt
walk_to_clients
sleep 2
# "Контрагенты", "Виды", "Сотрудники", "Подразделения": one key at a time (a node's view opens
# between the keys).
for _ in 1 2 3; do
  xdotool key Down
  sleep 2
done
# The first department's name (QOR_WALK_DEPT_X/Y): the paste fills the columns from it on.
xdotool mousemove --window "$win" "${QOR_WALK_DEPT_X:-520}" "${QOR_WALK_DEPT_Y:-122}" click 1
sleep 0.5
shot departments
: >"$out/paste-cases.txt"
table=departments
paste_case() {  # NAME ROWS TEXT: TEXT pasted must add ROWS rows to $table
  local before after
  before=$(demo_query "SELECT count(*) FROM $table")
  set_clipboard "$3"
  # Shift+Insert, the grid's own key: from the current column on (the frame's Ctrl+V pastes from the
  # first column, "Номер").
  xdotool key shift+Insert
  sleep 2
  local box boxes=0
  # Every box the paste shows, grabbed and answered in turn.
  for _ in 1 2 3; do
    box=$(first_window "Предупреждение|Ошибка|Внимание")
    [ -n "$box" ] || break
    boxes=$((boxes + 1))
    shot_window "paste-$1-box" "$box"
    xdotool windowactivate --sync "$box" key Return
    sleep 1
  done
  shot "paste-$1"
  after=$(demo_query "SELECT count(*) FROM $table")
  echo "$1: $table $before -> $after (expected +$2), boxes: $boxes" | tee -a "$out/paste-cases.txt"
  [ "$((after - before))" = "$2" ] || status=1
}
paste_case ditto 3 'Склад А\tИванов\t\r\nСклад Б\t"\t\r\nСклад В\t"\t\r\n'
paste_case inch 2 'Труба 1/2"\t\t\r\nТруба 3/4"\t\t\r\n'
paste_case lone-quote 2 '"Ромашка\tПетров\t\r\nЛютик\tСидоров\t\r\n'
paste_case spreadsheet 2 '"Отдел\r\nснабжения"\tКозлов\t\r\nОтдел кадров 2\t"""Босс"""\t\r\n'
paste_case tab-at-end 1 'Склад Г\t'
paste_case cr-only 2 'Склад Д\tОрлов\rСклад Е\tЛебедев\r'
stop_program
echo "walk-clipboard: the departments the pastes added (name | head):"
demo_query "SELECT replace(name, E'\\r\\n', '<CR LF>') || ' | ' || head FROM departments WHERE id > $last ORDER BY id" |
  tee "$out/paste-departments.txt"

# 4. kwt's pastes on "Контрагенты", from a client's name (its columns: name, code).
last=$(demo_query "SELECT coalesce(max(id), 0) FROM clients")
click_client_name run-kwt-clients.log kwt/kwt
shot clients
table=clients
paste_case cell-tab-crlf 1 '"Ячейка\tс табом\r\nи строкой"\tП-G1\r\n'
paste_case cell-tab-lf 2 'Первая\tП-G3\n"Ячейка\tс табом\nи строкой"\tП-G4\n'
paste_case blank-line-end 2 'Хвост 1\tП-F1\r\nХвост 2\tП-F2\r\n\r\n'
paste_case refused-middle 1 'Средний 1\tП-M1\r\n\tП-M2\r\nСредний 3\tП-M3\r\n'
stop_program
if [ -n "$asked" ]; then
  echo "walk-clipboard: clients: closing asked (a row left unsaved)" | tee -a "$out/paste-cases.txt"
  status=1
fi
echo "walk-clipboard: the clients the pastes added (name | code; <TAB>, <CR>, <LF> shown):"
demo_query "SELECT replace(replace(replace(name, E'\\t', '<TAB>'), E'\\r', '<CR>'), E'\\n', '<LF>') || ' | ' || code
              FROM clients WHERE id > $last ORDER BY id" | tee "$out/paste-clients.txt"
exit "$status"
