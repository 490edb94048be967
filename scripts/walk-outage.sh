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
#    (answered "Нет" after the moves); psql finds the name unchanged.
#   scripts/walk-outage.sh [OUTDIR]      (default: build/walk-outage)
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

# --- 1. the server away across a tick ---
nodes="SELECT count(*) FROM items"
echo "walk-outage: psql before, the tree's items: $(demo_query "$nodes")"
open_clients outage.log
refresh_every_minute outage
shot tree-before
as_owner "$bin/pg_ctl" -D "$QOR_DEMO_DB_DIR/data" -m fast -w stop >/dev/null
echo "walk-outage: the server stopped at $(date -u +%T)"
wait_since_timers 68
told=$(boxes | wc -l)
echo "walk-outage: boxes at the first tick: $told"
[ "$told" -eq 1 ] || fail "the first tick with the server away showed $told boxes"
for b in $(boxes); do
  shot_window tick-box "$b"
  xdotool windowactivate --sync "$b" key Return
  sleep 0.5
done
shot tree-after-first-tick
wait_since_timers 128
again=$(boxes | wc -l)
echo "walk-outage: boxes at the second tick (server still away): $again"
[ "$again" -eq 0 ] || fail "the second tick told the outage again"
for b in $(boxes); do xdotool windowactivate --sync "$b" key Return; done
shot tree-after-second-tick
QOR_DEMO_CLIENT=$$ scripts/demo-db.sh start >/dev/null
echo "walk-outage: the server started at $(date -u +%T)"
wait_since_timers 190
shot tree-after-the-server-is-back
[ "$(boxes | wc -l)" -eq 0 ] || fail "a box after the server came back"
kill -0 "$prog" 2>/dev/null || fail "the program ended (log: $out/outage.log)"
echo "walk-outage: psql after, the tree's items: $(demo_query "$nodes")"
stop_program

# --- 2. a right-button drag with an edit pending ---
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
left=$(boxes | wc -l)
[ "$left" -eq 0 ] || fail "$left more boxes after the answer"
for b in $(boxes); do answer_no "$b"; done
stop_program
after=$(demo_query "$names")
echo "walk-outage: psql after, names with \"(drag)\": $after"
[ "$after" = "$before" ] || fail "the name answered \"Нет\" reached the server"
exit $status
