#!/usr/bin/env bash
# The refresh timers of "Параметры" ("Обновлять дерево" and "Обновлять справочники" at "1 мин")
# falling due while the user has something open, in a real window (Xvfb, openbox, xdotool; not part
# of CI), a screenshot after each step and psql before and after:
# 1. kwt, "Контрагенты": the first client's name edited (F2, End, " (timer)") and the cell editor
#    left open past the minute: the editor, its text and the node stay and psql finds the name
#    unchanged; Enter and Ctrl+S save it, and past the next minute the tree is rebuilt on the same
#    node; psql finds the saved name.
# 2. kwt (a new session), "Отчёты" / "Реестр клиентов с платежами": its script edited, not saved, past the minute:
#    the job frame keeps the edit; psql finds the stored script unchanged.
# 3. petrov, "Документы" / "Входящие" / ВХ-0003, Ctrl+K: the card open past the minute; the
#    program and its card stay (the program once ended here).
#   scripts/walk-refresh.sh [OUTDIR]      (default: build/walk-refresh)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_FIRST_ROW_Y: the clients' first row.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-refresh}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
use_own_folders

status=0
fail() {
  echo "walk-refresh: $1" >&2
  status=1
}

# Waits until SECONDS have passed since the timers were set.
wait_since_timers() {
  while [ $(($(date +%s) - timers_set)) -lt "$1" ]; do sleep 1; done
}

# The program ended meanwhile (a crash): said, with its log's sanitizer lines.
check_alive() {
  if ! kill -0 "$prog" 2>/dev/null; then
    fail "the program ended during \"$1\" (log: $out/$2)"
    grep -a -E "AddressSanitizer|Segmentation|core dumped|ERROR" "$out/$2" | head -n 5 >&2 || true
    return 1
  fi
}

# --- 1. an open cell in the clients' list ---
timer_names="SELECT count(*) FROM clients WHERE name LIKE '%(timer)%'"
name_before=$(demo_query "$timer_names")
echo "walk-refresh: psql before, names with \"(timer)\": $name_before"
open_clients clients.log
refresh_every_minute clients
xdotool mousemove --window "$win" 505 "${QOR_WALK_FIRST_ROW_Y:-220}" click 1
sleep 0.3
xdotool key F2 End
xdotool type --delay 60 -- " (timer)"
shot cell-open
wait_since_timers 70
shot cell-after-minute
check_alive "an open cell" clients.log || exit 1
name_mid=$(demo_query "$timer_names")
echo "walk-refresh: psql after the minute (the editor still open): $name_mid"
[ "$name_mid" = "$name_before" ] || fail "the name changed on the server while it was being typed"
xdotool key Return
sleep 0.5
xdotool key ctrl+s
sleep 1
shot cell-saved
wait_since_timers 130
shot cell-after-second-minute
name_after=$(demo_query "$timer_names")
echo "walk-refresh: psql after the save and the next minute: $name_after"
[ "$name_after" -gt "$name_before" ] 2>/dev/null || fail "the typed name was not saved"

# --- 2. an unsaved job script ---
# A new session (the tree as it starts), the timers set again: from the tree's top node, closed
# and opened, down to the fourth section "Отчёты", opened; "Реестр клиентов с платежами" (its
# second job) clicked.
stop_program
log_in job.log kwt/kwt
refresh_every_minute job
script_query="SELECT md5(text) FROM objtexts WHERE id = 137 AND typeid = 13"
script_before=$(demo_query "$script_query")
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
for k in Left Right Down Down Down Down Right; do xdotool key "$k"; sleep 1; done
xdotool mousemove --window "$win" 150 174 click 1
sleep 2
[ -n "$(first_window "Реестр клиентов с платежами")" ] || fail "the job \"Реестр клиентов с платежами\" is not open"
# The script's start clicked (as walk-jobs.sh does).
xdotool mousemove --window "$win" 311 101 click 1
sleep 0.3
xdotool type --delay 60 -- '-Mes "timer" '
timers_set=$(date +%s)
shot job-edited
wait_since_timers 70
shot job-after-minute
check_alive "an unsaved job script" job.log || exit 1
[ -n "$(first_window "Реестр клиентов с платежами")" ] || fail "the job's frame went with the timer's tick"
script_after=$(demo_query "$script_query")
echo "walk-refresh: psql, the script's digest before: $script_before, after the minute: $script_after"
[ "$script_after" = "$script_before" ] || fail "the stored script changed"
stop_program

# --- 3. a document card open ---
start_program card.log petrov/petrov
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-refresh: no browser after petrov's login (log: $out/card.log)" >&2; shot failed; exit 1; }
refresh_every_minute card
walk_to_third_letter
[ -n "$(window "ВХ-0003")" ] || { echo "walk-refresh: the walk did not reach ВХ-0003 (log: $out/card.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$win" key ctrl+k
card=$(window "Карточка документа")
[ -n "$card" ] || { echo "walk-refresh: no card (log: $out/card.log)" >&2; shot failed; exit 1; }
sleep 2
shot card-open
letters_before=$(demo_query "SELECT count(*) FROM documents")
wait_since_timers 75
shot card-after-minute
if check_alive "a document card open" card.log; then
  card=$(first_window "Карточка документа")
  if [ -n "$card" ]; then
    shot_window card-after "$card"
  else
    fail "the card went with the timer's tick"
  fi
  stop_program
fi
echo "walk-refresh: psql, documents before the minute: $letters_before, after: $(demo_query "SELECT count(*) FROM documents")"
exit $status
