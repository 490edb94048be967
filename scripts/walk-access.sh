#!/usr/bin/env bash
# Walks the access rights in a real window (set-up shared with walk-road.sh through walk-lib.sh):
# "kwt" opens the access window (Ctrl+Shift+U), chooses "Контрагенты" in its tree, the executor
# ivanova among the users and clicks "Разрешено" of "Удаление"; psql reads the entry the server
# stored. Then the program is started as ivanova and as kuznetsov: on the counterparties' grid
# Ctrl+Delete asks ivanova whether to delete (the question answered No: nothing is deleted) and
# does nothing for kuznetsov, whose right the demo denies. A screenshot after each step, dialogs
# grabbed as their own windows. Not part of CI.
#   scripts/walk-access.sh [OUTDIR]      (default: build/walk-access)
# The demo database is one of the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between
# walks); the deleting rights of petrov and ivanova are put back as the demo has them before and
# after the walk.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-access}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}

# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

# The clerk petrov (5) and the executor ivanova (6) may not delete counterparties (111), as the demo
# sets it; through the administrators' procedure, as kwt.
deny_delete() {
  demo_query "SELECT \"UID\" || ': ' || \"GRANTED\" || '/' || \"DENIED\"
                FROM (SELECT * FROM fp_access_opers_u(-1111, 5, 0, 3, false, true, false)
                      UNION ALL SELECT * FROM fp_access_opers_u(-1111, 6, 0, 3, false, true, false)) r" >"$out/reset-$1.txt"
}
# The entry the server holds for ivanova's "Удаление" on "Контрагенты": granted/denied.
ivanova_entry() {
  demo_query "SELECT granted || '/' || denied FROM access_rights WHERE uid = 6 AND nodeid = 111 AND typeid = 3"
}
# Closes the program's main window through the window manager and waits for run.sh (and the demo
# database it stops) to end; the program is stopped when it does not.
stop_program() {
  local pid
  pid=$(pgrep -P "$prog" -x qor || true)
  xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$prog" 2>/dev/null; then
    echo "walk-access: the program did not end; stopped" >&2
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    wait "$prog" 2>/dev/null || true
  fi
  prog=""
}

deny_delete before
echo "walk-access: before: ivanova's entry: $(ivanova_entry)"

# 1. kwt grants.
start_program run-kwt.log kwt/kwt
shot kwt-login
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-access: no browser after kwt's login" >&2; shot failed; exit 1; }
shot kwt-browser
xdotool windowactivate --sync "$win" key ctrl+shift+u
acc=$(window "Настройка доступа")
[ -n "$acc" ] || { echo "walk-access: no access window" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$acc"
sleep 1
shot_window access-window "$acc"
# The tree's top node ("Права доступа") clicked; the keys open it and "Объекты" and go down to
# "Контрагенты".
xdotool mousemove --window "$acc" 70 10 click 1
sleep 0.5
xdotool key Right Down Right Down
sleep 1
shot_window access-clients "$acc"
# ivanova, the sixth user (below admin, user, kwt, sokolova and petrov): the first row clicked, then
# five rows down; then "Разрешено" on the row of "Удаление", the third operation.
xdotool mousemove --window "$acc" 360 44 click 1
sleep 0.5
xdotool key Down Down Down Down Down
sleep 1
shot_window access-ivanova "$acc"
xdotool mousemove --window "$acc" 577 258 click 1
sleep 1
shot_window access-granted "$acc"
granted=$(ivanova_entry)
echo "walk-access: after kwt's click: ivanova's entry: $granted" | tee "$out/granted.txt"
stop_program

# 2. The executors: Ctrl+Delete on the first counterparty.
asked=""
for user in ivanova kuznetsov; do
  start_program "run-$user.log" "$user/$user"
  xdotool windowactivate --sync "$win" key Return
  win=$(window "@QOR|Демо-Трейд")
  [ -n "$win" ] || { echo "walk-access: no browser after $user's login" >&2; shot failed; exit 1; }
  walk_to_clients
  sleep 1
  xdotool mousemove --window "$win" 560 218 click 1
  sleep 0.5
  shot "$user-clients"
  xdotool key ctrl+Delete
  ask=$(poll 10 "$prog" first_window "Подтверждение|Внимание|Вопрос")
  if [ -n "$ask" ]; then
    sleep 0.5
    shot_window "$user-delete-question" "$ask"
    echo "walk-access: $user: Ctrl+Delete asks whether to delete" | tee -a "$out/executors.txt"
    asked="$asked $user"
    xdotool windowactivate --sync "$ask" key Escape
    sleep 0.5
  else
    shot "$user-no-question"
    echo "walk-access: $user: Ctrl+Delete does nothing" | tee -a "$out/executors.txt"
  fi
  shot "$user-after"
  stop_program
done

deny_delete after
echo "walk-access: after: ivanova's entry: $(ivanova_entry)"
status=0
[ "$granted" = "true/false" ] || { echo "walk-access: kwt's click did not grant ivanova deleting" >&2; status=1; }
[ "$asked" = " ivanova" ] || { echo "walk-access: the question came for:${asked:- nobody} (expected: ivanova)" >&2; status=1; }
exit "$status"
