#!/usr/bin/env bash
# The clipboard's whole-column and table pastes on the clients list, walked in a real window
# (Xvfb, openbox, xdotool, xclip; not part of CI), a screenshot after each step, psql before and
# after each:
# 1. kwt, the column "Примечание", a text on the clipboard, Ctrl+D: the program asks first
#    (naming the column and the number of rows); "Нет": no note changes;
# 2. ivanova, whom the demo denies "Создание" on "Контрагенты", two lines on the clipboard, as
#    Windows programs copy them (CR LF) and as Linux ones do (LF), Ctrl+V on a client's name: no
#    row, no counter spent, a box says why; closing asks nothing.
#   scripts/walk-clipboard.sh [OUTDIR]      (default: build/walk-clipboard)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_NAME_X/Y: a client's name on the list.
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
exit "$status"
