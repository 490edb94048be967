#!/usr/bin/env bash
# Walks the wizard "Новый сотрудник" in a real window: a virtual X display with a small window
# manager (scripts/walk-lib.sh), the program that scripts/run.sh starts, real keys and clicks sent to
# it and a screenshot after each step, each wizard step also grabbed as a window of its own. Installs
# what is missing (quick when present). Not part of CI.
#   scripts/walk-wizard.sh [OUTDIR]      (default: build/walk-wizard)
# Steps: kwt logged in; the tree's "Справочники" / "Сотрудники" opened by keys, the list beside the
# tree; the tool button "Новый сотрудник" clicked; the record step: the name and the post typed
# into their cells; Next; the department step: "Отдел продаж" chosen in the step's tree; Next;
# the check step showing the department carried into the record; Next posts; the list read again;
# psql on the demo database reads the new employee with his department.
# The demo database is one of the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between
# walks). QOR_WALK_PROGRAM names a program built elsewhere from the same sources to run instead of
# the one run.sh builds (the walk's demo database is then started through scripts/demo-db.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-wizard}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
name="Гончаров Иван Петрович"

# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

start_program run.log
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-wizard: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
# "Справочники" / "Контрагенты", then two books down: "Сотрудники".
walk_to_clients
sleep 1
xdotool key Down Down
shot employees

# The wizard's tool button on the browser's tool bar, after "Ссылки".
xdotool mousemove --window "$win" 350 34 click 1
stepwin=$(window "Новый сотрудник - Сотрудник")
[ -n "$stepwin" ] || { echo "walk-wizard: no record step (log: $out/run.log)" >&2; shot failed; exit 1; }
shot person-step
shot_window person-step-window "$stepwin"
xdotool windowactivate --sync "$stepwin"
# The record grid takes the focus (a click below its rows); it stands on its first row ("Номер"):
# Down to the name, typed into its cell; Down stores it and goes to the post, typed and left in
# its open cell (Next stores it).
xdotool mousemove --window "$stepwin" 400 300 click 1
sleep 0.3
xdotool key Down F2
xdotool type --delay 60 -- "$name"
xdotool key Down F2
xdotool type --delay 60 -- "Кладовщик"
sleep 0.3
shot person-typed
shot_window person-typed-window "$stepwin"
# "Далее": the third button from the right edge of the button strip.
xdotool mousemove --window "$stepwin" 663 440 click 1

stepwin=$(window "Новый сотрудник - Подразделение")
[ -n "$stepwin" ] || { echo "walk-wizard: no department step (log: $out/run.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$stepwin"
# The tree takes the focus (a click below its nodes); Home selects its top node "Подразделения",
# opened when the step showed; the third department below it: "Отдел продаж".
xdotool mousemove --window "$stepwin" 140 300 click 1
sleep 0.3
xdotool key Home Down Down Down
sleep 0.5
shot department-step
shot_window department-step-window "$stepwin"
xdotool mousemove --window "$stepwin" 663 440 click 1

stepwin=$(window "Новый сотрудник - Проверка")
[ -n "$stepwin" ] || { echo "walk-wizard: no check step (log: $out/run.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$stepwin"
shot check-step
shot_window check-step-window "$stepwin"
# Next on the last step posts the record; the wizard's final step reads the list again.
xdotool mousemove --window "$stepwin" 663 440 click 1
sleep 1
warn=$(first_window "Внимание")
[ -n "$warn" ] && shot_window warning "$warn"
shot list-after

# A second connection reads the newest employee, with his department.
demo_query "SELECT e.id || ': ' || e.fullname || ' / ' || e.post || ' / ' || d.name FROM employees e
              JOIN departments d ON d.id = e.deptid ORDER BY e.id DESC LIMIT 1" >"$out/second-connection.txt"
echo "walk-wizard: a second connection reads:"
cat "$out/second-connection.txt"
xdotool windowclose "$win" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
