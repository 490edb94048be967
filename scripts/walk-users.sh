#!/usr/bin/env bash
# Two users at once in real windows (Xvfb, openbox, xdotool; not part of CI): the program started
# twice on one demo database, once as kwt (the administrator) and once as petrov (an ordinary user),
# each logging in as his own database role and opening "Контрагенты" with automatic saving. petrov
# presses F4 ("Отбор") on his list and applies a raw "\" condition, which for him is a value: the
# list shows nothing; F4 again clears it. petrov renames the first counterparty and saves (Ctrl+S);
# kwt, whose list was read before, changes its code: the server refuses and kwt's window shows the
# refusal. kwt answers it, leaves the edit (Escape), reads the list again (F9) and changes the
# code once more: it goes through, and psql reads petrov's name with kwt's code.
#   scripts/walk-users.sh [OUTDIR]      (default: build/walk-users)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-users}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

row_query="SELECT name || ' / ' || code FROM clients WHERE id = 1"

# The program that run.sh (process RUN) started, waited for up to five minutes (the build first).
program_of() {
  poll 600 "$1" pgrep -P "$1" -x qor
}

# The visible windows of process PID whose title matches TITLE (any title when not given).
windows_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "${2:-.*}" 2>/dev/null || true
}

# The first window of PID titled TITLE, if one shows now.
first_window_of() {
  windows_of "$1" "$2" | head -n 1
}

# The first window of PID titled TITLE, waited for up to a minute.
window_of() {
  poll 120 "$1" first_window_of "$1" "$2"
}

# A window of PID other than BROWSER, if one shows now.
other_window_of() {
  windows_of "$1" | grep -vx "$2" | head -n 1 || true
}

# A window of PID other than its browser, waited for up to ten seconds.
box_of() {
  poll 20 "$1" other_window_of "$1" "$2"
}

# USER logged in (his name is his password in the demo), "Контрагенты" opened. Sets win to the
# browser and pid to the program; LOG is the run's log.
open_clients() {
  start_program "$2" "$1/$1"
  pid=$(program_of "$prog")
  [ -n "$pid" ] || { echo "walk-users: no program for $1 (log: $out/$2)" >&2; exit 1; }
  shot "$1-login"
  xdotool windowactivate --sync "$win" key Return
  win=$(window_of "$pid" "@QOR|Демо-Трейд")
  [ -n "$win" ] || { echo "walk-users: no browser after $1's login (log: $out/$2)" >&2; shot failed; exit 1; }
  walk_to_clients
  shot "$1-clients"
}

before=$(demo_query "$row_query")
echo "walk-users: the first counterparty before: $before"

open_clients kwt kwt.log
kwt_run=$prog kwt_pid=$pid kwt_win=$win
others="$kwt_run"
prog=""
open_clients petrov petrov.log
petrov_run=$prog petrov_pid=$pid petrov_win=$win
others="$kwt_run $petrov_run"
prog=""
echo "walk-users: kwt's program $kwt_pid (window $kwt_win), petrov's $petrov_pid (window $petrov_win)"

# F4 ("Отбор") on petrov's list: the search dialog where a condition would be typed.
xdotool windowactivate --sync "$petrov_win"
xdotool mousemove --window "$petrov_win" 550 199 click 1
sleep 0.3
xdotool key F4
search=$(box_of "$petrov_pid" "$petrov_win")
shot petrov-f4
refused=""
if [ -n "$search" ]; then
  shot_window petrov-f4-dialog "$search"
  echo "walk-users: F4 opened \"$(xdotool getwindowname "$search")\""
  # petrov's raw condition: for a user who is no administrator it is a value like any other, so
  # the list shows no counterparty instead of every one.
  xdotool windowactivate --sync "$search" key ctrl+shift+Delete F2
  xdotool type --delay 60 -- '\1=1) OR (1=1'
  sleep 0.3
  shot_window petrov-raw-condition "$search"
  xdotool key Return
  sleep 1
  shot petrov-raw-refused
  # Applied without a box: the search form is gone and the list (the picture) shows no row.
  if [ -z "$(other_window_of "$petrov_pid" "$petrov_win")" ]; then
    refused=yes
    echo "walk-users: petrov's condition applied as a value (see $(printf '%02d' "$step")-petrov-raw-refused.png)"
  fi
  # The conditions cleared again: the whole list back for the rest of the walk.
  xdotool windowactivate --sync "$petrov_win" key F4
  search=$(box_of "$petrov_pid" "$petrov_win")
  [ -z "$search" ] || xdotool windowactivate --sync "$search" key ctrl+shift+Delete Return
  sleep 1
  shot petrov-list-again
else
  echo "walk-users: F4 opened no window"
fi

# petrov renames the first counterparty in his list; automatic saving commits the post.
win=$petrov_win
edit_cell 550 199 " (Петров)"
shot petrov-renamed
sleep 1
after_petrov=$(demo_query "$row_query")
echo "walk-users: after petrov's save psql reads: $after_petrov"

# kwt changes the first counterparty's code in the list he read before petrov's save.
xdotool windowactivate --sync "$kwt_win"
win=$kwt_win
edit_cell 770 199 "-К"
refusal=$(box_of "$kwt_pid" "$kwt_win")
shot kwt-refused
if [ -n "$refusal" ]; then
  echo "walk-users: kwt's window shows \"$(xdotool getwindowname "$refusal")\""
  sleep 0.5
  shot_window kwt-refusal "$refusal"
  xdotool windowactivate --sync "$refusal" key Return
else
  echo "walk-users: kwt's save showed no box" >&2
fi
after_refusal=$(demo_query "$row_query")
echo "walk-users: after kwt's refused save psql reads: $after_refusal"

# The edit left, the list read again, the code changed once more.
# Escape: the cell's editor closes, the grid takes the values back, then the record is left.
xdotool windowactivate --sync "$kwt_win"
for _ in 1 2 3; do
  xdotool key Escape
  sleep 0.3
done
shot kwt-escaped
xdotool key F9
shot kwt-reread
edit_cell 770 199 "-К"
sleep 1
shot kwt-saved
stray=$(box_of "$kwt_pid" "$kwt_win")
[ -z "$stray" ] || { shot_window kwt-saved-box "$stray"; echo "walk-users: kwt's second save showed a box" >&2; }
after_kwt=$(demo_query "$row_query")
echo "walk-users: after kwt's second save psql reads: $after_kwt"

# Both closed through the window manager, nothing pending.
for w in "$kwt_win" "$petrov_win"; do xdotool windowactivate --sync "$w" key alt+F4 2>/dev/null || true; done
for _ in $(seq 100); do
  kill -0 "$kwt_run" 2>/dev/null || kill -0 "$petrov_run" 2>/dev/null || break
  sleep 0.1
done

name=${before% / *} code=${before##* / }
status=0
[ -n "$refused" ] || { echo "walk-users: petrov's \"\\\" condition was not refused in the search form" >&2; status=1; }
[ "$after_petrov" = "$name (Петров) / $code" ] || { echo "walk-users: petrov's rename was not saved" >&2; status=1; }
if [ -z "$refusal" ] || [ "$after_refusal" != "$after_petrov" ]; then
  echo "walk-users: kwt's stale save was not refused" >&2
  status=1
fi
[ "$after_kwt" = "$name (Петров) / $code-К" ] || { echo "walk-users: kwt's change after the re-read did not go through" >&2; status=1; }
exit $status
