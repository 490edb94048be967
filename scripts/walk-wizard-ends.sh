#!/usr/bin/env bash
# The wizard "Новый сотрудник" begun, the record step typed, and ended unconfirmed three ways:
# "Выход" (its question answered Да), the close box (Alt+F4 through the window manager), Escape;
# employees counted in psql before and after each; a screenshot after each step (Xvfb, openbox,
# xdotool; not part of CI). Nothing of a walk ended so may reach the server.
#   scripts/walk-wizard-ends.sh [OUTDIR]      (default: build/walk-wizard-ends)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-wizard-ends}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
. scripts/walk-lib.sh
count() { demo_query "SELECT count(*) FROM employees"; }
failed=""
log_in run.log kwt/kwt
walk_to_clients
sleep 1
xdotool key Down Down
sleep 1
shot employees
: >"$out/ends.txt"
for end in exit close escape; do
  before=$(count)
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 350 34 click 1
  stepwin=$(window "Новый сотрудник - Сотрудник")
  [ -n "$stepwin" ] || { echo "no record step ($end)" | tee -a "$out/ends.txt"; shot failed; exit 1; }
  xdotool windowactivate --sync "$stepwin"
  xdotool mousemove --window "$stepwin" 400 300 click 1
  sleep 0.3
  xdotool key Down F2
  xdotool type --delay 60 -- "Выход-$end Пётр"
  xdotool key Down F2
  xdotool type --delay 60 -- "Кладовщик"
  sleep 0.3
  shot_window "$end-typed" "$stepwin"
  case $end in
    exit) xdotool mousemove --window "$stepwin" 760 440 click 1 ;;
    close) xdotool windowactivate --sync "$stepwin" key alt+F4 ;;
    escape) xdotool windowactivate --sync "$stepwin" key Escape ;;
  esac
  sleep 1
  ask=$(poll 6 "$prog" first_window "Подтверждение|Вопрос|Внимание")
  if [ -z "$ask" ] && [ "$end" = escape ] && [ -n "$(first_window "Новый сотрудник")" ]; then
    # The first Escape may only close the cell's editor.
    echo "$end: the first Escape left the step open; a second Escape" | tee -a "$out/ends.txt"
    shot_window "$end-after-first" "$(first_window "Новый сотрудник")"
    xdotool windowactivate --sync "$(first_window "Новый сотрудник")" key Escape
    ask=$(poll 6 "$prog" first_window "Подтверждение|Вопрос|Внимание")
  fi
  if [ -n "$ask" ]; then
    shot_window "$end-question" "$ask"
    xdotool windowactivate --sync "$ask" key Return
    echo "$end: a question came (grab above), answered Return" | tee -a "$out/ends.txt"
  fi
  sleep 2
  left=$(first_window "Новый сотрудник")
  box=$(first_window "Предупреждение|Ошибка|Внимание")
  [ -z "$box" ] || { shot_window "$end-box" "$box"; xdotool windowactivate --sync "$box" key Return; }
  shot "$end-after"
  after=$(count)
  echo "$end: employees $before -> $after; a wizard window left: ${left:-none}; a box: ${box:-none}" | tee -a "$out/ends.txt"
  [ "$after" = "$before" ] || failed="$failed $end"
  [ -z "$left" ] || { xdotool windowactivate --sync "$left" key Escape; sleep 1; ask=$(first_window "Подтверждение"); [ -z "$ask" ] || xdotool windowactivate --sync "$ask" key Return; }
done
stop_program
echo "closing asked: ${asked:-no}" | tee -a "$out/ends.txt"
echo "employees at the end: $(count)" | tee -a "$out/ends.txt"
[ -z "$failed" ] || { echo "walk: FAILED: an unconfirmed end saved the row:$failed" >&2; exit 1; }
echo "walk: every unconfirmed end left the employees as they were"
