#!/usr/bin/env bash
# A server outage across a tree refresh tick and an administrator's right-button drag with an edit
# pending, in a real window (Xvfb, openbox, xdotool; not part of CI), a screenshot after each step
# and psql before and after:
# 1. kwt, "Контрагенты", the tree refreshed every minute; the demo server stopped before the tick:
#    the tick's box (grabbed, answered), the tree kept; past the next tick no box and the tree still
#    there; the server started again, past the third tick the tree is rebuilt (grabbed); psql counts
#    the tree's nodes before and after.
# 2. kwt, "Контрагенты": a client's name edited (F2, End, " (drag)") and left in its cell; a right
#    press on the tree's second row and six moves with the button held: one "Сохранить изменения?"
#    (answered "Нет" after the moves); the release after it opens no menu; psql finds the name
#    unchanged.
# 3. kwt, "Контрагенты", manual saving, the tree refreshed every minute: a client's name edited and
#    posted (" (lost)"), the demo server stopped, "Сохранить" answered "Да": one box (grabbed,
#    answered); past the tick no box and the tree kept; the server started again, past the next
#    tick the tree is there, F9 reads the list, a name posted (" (after)") and saved with
#    "Сохранить" / "Да" tells nothing; psql finds the second name and not the first.
#   scripts/walk-outage.sh [OUTDIR]      (default: build/walk-outage)
# QOR_WALK_PARTS: the parts to walk (default "1 2 3").
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_FIRST_ROW_Y: the clients' first row.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-outage}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
use_own_folders
# shellcheck source=scripts/pg-common.sh
. scripts/pg-common.sh

status=0
fail() {
  echo "walk-outage: $1" >&2
  status=1
}
wait_since_timers() {
  while [ $(($(date +%s) - timers_set)) -lt "$1" ]; do sleep 1; done
}
# The boxes showing now (their window ids, one a line).
boxes() {
  xdotool search --onlyvisible --name "Внимание|Ошибка|Подтверждение|Вопрос" 2>/dev/null || true
}
# The boxes showing now counted (COUNT expected, WHEN says after what), each grabbed as NAME and
# answered with Enter.
answer_boxes() {
  local n b
  n=$(boxes | wc -l)
  echo "walk-outage: boxes $2: $n"
  [ "$n" -eq "$1" ] || fail "$n boxes $2, $1 expected"
  for b in $(boxes); do
    shot_window "$3" "$b"
    xdotool windowactivate --sync "$b" key Return
    sleep 0.5
  done
}

parts=" ${QOR_WALK_PARTS:-1 2 3} "
start_server() {
  QOR_DEMO_CLIENT=$$ scripts/demo-db.sh start >/dev/null
  echo "walk-outage: the server started at $(date -u +%T)"
}
stop_server() {
  as_owner "$bin/pg_ctl" -D "$QOR_DEMO_DB_DIR/data" -m fast -w stop >/dev/null
  echo "walk-outage: the server stopped at $(date -u +%T)"
}

# --- 1. the server away across a tick ---
if [[ $parts == *" 1 "* ]]; then
nodes="SELECT count(*) FROM items"
echo "walk-outage: psql before, the tree's items: $(demo_query "$nodes")"
open_clients outage.log
refresh_every_minute outage
shot tree-before
stop_server
wait_since_timers 68
answer_boxes 1 "at the first tick" tick-box
shot tree-after-first-tick
wait_since_timers 128
answer_boxes 0 "at the second tick (server still away)" tick-box-again
shot tree-after-second-tick
start_server
wait_since_timers 190
shot tree-after-the-server-is-back
[ "$(boxes | wc -l)" -eq 0 ] || fail "a box after the server came back"
kill -0 "$prog" 2>/dev/null || fail "the program ended (log: $out/outage.log)"
echo "walk-outage: psql after, the tree's items: $(demo_query "$nodes")"
stop_program
fi

# --- 2. a right-button drag with an edit pending ---
if [[ $parts == *" 2 "* ]]; then
names="SELECT count(*) FROM clients WHERE name LIKE '%(drag)%'"
before=$(demo_query "$names")
echo "walk-outage: psql before, names with \"(drag)\": $before"
open_clients drag.log
xdotool mousemove --window "$win" 505 "${QOR_WALK_FIRST_ROW_Y:-220}" click 1
sleep 0.3
xdotool key F2 End
xdotool type --delay 60 -- " (drag)"
shot edit-pending
xdotool mousemove --window "$win" 100 90 mousedown 3
sleep 0.5
for y in 100 112 124 136 148 160; do
  xdotool mousemove --window "$win" 110 "$y"
  sleep 0.4
done
shot drag-moves
asked=$(boxes | wc -l)
echo "walk-outage: question boxes after six moves with the right button held: $asked"
[ "$asked" -eq 1 ] || fail "$asked question boxes for one drag"
for b in $(boxes); do
  shot_window drag-question "$b"
  answer_no "$b"
  sleep 0.5
done
xdotool mouseup 3
sleep 1
shot drag-done
# A menu the release opened, grabbed as a window of its own (a whole-screen grab draws it black),
# then closed.
menus=$(xdotool search --onlyvisible --pid "$(pgrep -n -x qor || echo 0)" 2>/dev/null | grep -vx "$win" || true)
for m in $menus; do
  echo "walk-outage: a window after the release: $m $(xdotool getwindowgeometry "$m" | tr '\n' ' ')"
  shot_window after-release "$m"
done
[ -z "$menus" ] || { fail "the release of the drag a question ended opened a window"; xdotool key Escape; }
left=$(boxes | wc -l)
[ "$left" -eq 0 ] || fail "$left more boxes after the answer"
for b in $(boxes); do answer_no "$b"; done
stop_program
after=$(demo_query "$names")
echo "walk-outage: psql after, names with \"(drag)\": $after"
[ "$after" = "$before" ] || fail "the name answered \"Нет\" reached the server"
fi

# --- 3. manual saving: a row posted, the server stopped, "Сохранить" ---
if [[ $parts == *" 3 "* ]]; then
lost="SELECT count(*) FROM clients WHERE name LIKE '%(lost)%'"
kept="SELECT count(*) FROM clients WHERE name LIKE '%(after)%'"
lost_before=$(demo_query "$lost")
kept_before=$(demo_query "$kept")
echo "walk-outage: psql before, names with \"(lost)\": $lost_before, with \"(after)\": $kept_before"
open_clients manual.log
refresh_every_minute manual manual
edit_cell 505 "${QOR_WALK_FIRST_ROW_Y:-220}" " (lost)"
shot manual-posted
stop_server
# "Сохранить" on the tool bar, its question answered "Да" (Enter).
save() {
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 253 34 click 1
  local ask
  ask=$(window "Вопрос|Подтверждение")
  if [ -n "$ask" ]; then
    shot_window "$1-question" "$ask"
    xdotool windowactivate --sync "$ask" key Return
  else
    fail "\"Сохранить\" asked nothing ($1)"
  fi
  sleep 2
}
save save-with-the-server-away
answer_boxes 1 "after \"Сохранить\" with the server away" save-box
shot after-the-save-box
wait_since_timers 68
answer_boxes 0 "at the tick after the lost save (server still away)" tick-box-again
shot manual-tree-after-tick
start_server
wait_since_timers 128
shot manual-tree-server-back
[ "$(boxes | wc -l)" -eq 0 ] || fail "a box after the server came back"
# F9 in the list, then a name posted and saved.
xdotool mousemove --window "$win" 505 "${QOR_WALK_FIRST_ROW_Y:-220}" click 1
xdotool key F9
sleep 2
shot manual-list-read
edit_cell 505 "${QOR_WALK_FIRST_ROW_Y:-220}" " (after)"
sleep 1
shot manual-posted-after
save save-with-the-server-back
answer_boxes 0 "after the save with the server back" save-box-after
shot manual-saved
kill -0 "$prog" 2>/dev/null || fail "the program ended (log: $out/manual.log)"
stop_program
[ -z "$asked" ] || fail "closing asked a question after the save"
lost_after=$(demo_query "$lost")
kept_after=$(demo_query "$kept")
echo "walk-outage: psql after, names with \"(lost)\": $lost_after, with \"(after)\": $kept_after"
[ "$lost_after" = "$lost_before" ] || fail "the name lost with the server reached it"
[ "$kept_after" = "$((kept_before + 1))" ] || fail "the name saved after the server came back is not there"
fi
exit $status
