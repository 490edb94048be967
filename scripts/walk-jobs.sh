#!/usr/bin/env bash
# A job under "Отчёты" in a real window (Xvfb, openbox, xdotool; not part of CI): the program
# started with kwt/kwt; from the tree's last top node the keys walk up into "Отчёты" to the job
# "Реестр клиентов с платежами", which shows its job frame; a message typed at the script's start
# and saved (Ctrl+S); the job run (Ctrl+R, the question answered Yes): the status line ends with
# the closing text, the report file is written into the user's report folder; the script replaced
# by a word that is no key and run: the closing text of failure; psql reads the saved script.
#   scripts/walk-jobs.sh [OUTDIR]      (default: build/walk-jobs)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-jobs}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

# The report folder of this user: the program's per-user temporary folder.
reports_dir() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then echo "$XDG_RUNTIME_DIR/QORDalvo"; else echo "${TMPDIR:-/tmp}/qor-$(id -u)/QORDalvo"; fi
}
before=$(ls "$(reports_dir)" 2>/dev/null | sort || true)

start_program run.log
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-jobs: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$win"
# A click on the tree's top node gives the tree the keys: the top node opened, down its sections
# to the fourth, "Отчёты", opened; then its second node, the first job, clicked (past "Итоги
# заказов", which opens a window of its own). Window points stand 19 pixels above the screen's.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
for k in Right Down Down Down Down Right; do xdotool key "$k"; sleep 0.7; done
shot reports
xdotool mousemove --window "$win" 150 174 click 1
sleep 2
shot job
# The memo: a click at the start of its first line, the message typed there, Ctrl+S saves.
xdotool mousemove --window "$win" 311 101 click 1
sleep 0.3
xdotool type --delay 60 -- '-Mes "Проверка из окна" '
shot job-edited
xdotool key ctrl+s
sleep 1
shot job-saved
# Ctrl+R: the question, answered Yes.
xdotool key ctrl+r
ask=$(window "Вопрос пользователю")
if [ -n "$ask" ]; then
  sleep 0.5
  shot_window job-question "$ask"
  xdotool windowactivate --sync "$ask" key Return
else
  echo "walk-jobs: no question before the run" >&2
fi
sleep 2
shot job-run
after=$(ls "$(reports_dir)" 2>/dev/null | sort || true)
# The report itself (the spool it was written through is gone by now).
made=$(comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep -v -e '^$' -e '\.tmp$' | head -n 1 || true)
if [ -n "$made" ]; then
  echo "walk-jobs: the report file $(reports_dir)/$made:"
  iconv -f cp1251 -t utf-8 "$(reports_dir)/$made" | tee "$out/report.txt" | head -n 12
else
  echo "walk-jobs: no report file came" >&2
fi
# A script that fails: its whole text replaced by a word that is no key, run.
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 700 300 click 1
xdotool key ctrl+a
xdotool type --delay 60 -- '-НетТакогоКлюча'
xdotool key ctrl+r
ask=$(window "Вопрос пользователю")
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
sleep 2
shot job-failed
xdotool windowclose "$win" 2>/dev/null || true
# A question on closing (the unsaved edit) answered No.
sleep 1
ask=$(first_window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] && shot_window close-question "$ask" && xdotool windowactivate --sync "$ask" key n
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill "$prog" 2>/dev/null || true
prog=""
echo "walk-jobs: the saved script's first line, as psql reads it:"
demo_query "SELECT split_part(text, E'\\n', 1) FROM objtexts WHERE id = 137" | tee "$out/saved.txt"
