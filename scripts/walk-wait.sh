#!/usr/bin/env bash
# A report's query that waits for its server, with the tree's and the lookups' refresh timers
# falling due while it waits, in a real window (Xvfb, openbox, xdotool; not part of CI). The
# program started with kwt/kwt; the options set both refreshes to "1 мин"; "Отчёты" opened and its
# first job's script replaced (unsaved) by a query of 30 seconds with a progress delay of 3
# seconds, run some 45 seconds after the options, so that the timers fall due in the query's
# middle. Grabbed: the question before the run; the window in the query's first seconds (the
# question gone, the clock going on); a click on "Документы" in the tree meanwhile (it must not
# reach the tree); the progress window with "Выполнение запроса"; the window after the timers' moment
# (still waiting, the job's frame still shown); the end (the tree's refresh, held until then, shows
# the tree's top node). psql shows the query active on the server after the timers' moment, and its
# end.
#   scripts/walk-wait.sh [OUTDIR]      (default: build/walk-wait)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-wait}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
use_own_folders

# The first job under the opened "Отчёты" (window point of the tree, as walk-jobs.sh finds it).
node_clients=174

# The statement the job waits for, as the server's activity shows it while it runs.
active_query() {
  demo_query "SELECT state || ' ' || round(extract(epoch FROM now() - query_start)) || ' s'
                FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep(30)%'"
}

start_program run.log
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-wait: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$win"

# The options: the tree and the lookups refreshed every minute.
refresh_every_minute wait
# "Отчёты": the tree's top node, down its sections to the fourth, opened; its first job shown.
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
for k in Right Down Down Down Down Right; do xdotool key "$k"; sleep 0.7; done
xdotool mousemove --window "$win" 150 "$node_clients" click 1
sleep 2
# Its script replaced by the waiting query (not saved).
xdotool mousemove --window "$win" 700 300 click 1
xdotool key ctrl+a
type_text '-Progress 3 -RepQ "SELECT pg_sleep(30) IS NULL AS x" -Mes "Запрос выполнен"'
shot job-edited

# Run some 45 seconds after the timers were set: they fall due some 15 seconds into the query.
while [ $(($(date +%s) - timers_set)) -lt 45 ]; do sleep 1; done
xdotool mousemove --window "$win" 700 650 click 1
xdotool key ctrl+r
ask=$(window "Вопрос пользователю")
if [ -n "$ask" ]; then
  sleep 0.5
  shot_window question "$ask"
  xdotool windowactivate --sync "$ask" key Return
else
  echo "walk-wait: no question before the run" >&2
fi
started=$(date +%s)
echo "walk-wait: the query started at $(date -u +%T)"
# In the first seconds: the question's place repainted, the clock going on (shot waits a second).
shot wait-first-second
# A click on "Документы": while the statement waits the tree does not hear it.
xdotool mousemove --window "$win" 105 89 click 1
shot wait-tree-clicked
# Past the progress delay: the progress window.
sleep 2
shot wait-progress
progress=$(first_window "Прогресс построения")
if [ -n "$progress" ]; then
  shot_window progress-window "$progress"
else
  echo "walk-wait: no progress window" >&2
fi
# After the timers' moment (a minute after the options), the statement still waits on the server.
while [ $(($(date +%s) - timers_set)) -lt 64 ]; do sleep 1; done
echo "walk-wait: at $(date -u +%T) ($(($(date +%s) - started)) s into the query) the server shows:"
active_query | tee "$out/active.txt"
shot wait-after-timers
# The end: the query's 30 seconds and a little more.
while [ $(($(date +%s) - started)) -lt 33 ]; do sleep 1; done
sleep 2
shot after-query
echo "walk-wait: after the query the server shows (nothing: it ended):"
active_query | tee "$out/after.txt"
box=$(other_window "QOR-Dalvo")
[ -n "$box" ] && shot_window run-message "$box"
close_program
