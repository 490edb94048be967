#!/usr/bin/env bash
# The utility dialogs in a real window (Xvfb, openbox, xdotool; not part of CI), each dialog
# grabbed as a window of its own: kwt logs in and opens "Справочники" / "Контрагенты"; F4 on a
# name opens "Поиск" with the name prefilled, the conditions are cleared, "ООО*" typed for the name
# and applied with Enter (the list shows the matching counterparties), and F4 again clears them;
# Ctrl+Shift+C opens the calculator, where "2*(3+4)" is evaluated; Ctrl+Shift+D the calendar;
# Ctrl+F11 the inspector on the main window, its first node chosen, closed by its close box.
#   scripts/walk-dialogs.sh [OUTDIR]      (default: build/walk-dialogs)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-dialogs}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

status=0
open_clients run.log
shot clients

# F4 on the first counterparty's name: the search form, the name prefilled.
xdotool mousemove --window "$win" 550 199 click 1
sleep 0.3
xdotool key F4
search=$(window "^Поиск$")
if [ -n "$search" ]; then
  shot_window search-prefilled "$search"
  xdotool windowactivate --sync "$search" key ctrl+shift+Delete
  xdotool key F2
  xdotool type --delay 60 -- "ООО*"
  sleep 0.3
  shot_window search-typed "$search"
  xdotool key Return
  sleep 1
  shot search-applied
  xdotool windowactivate --sync "$win" key F4
  search=$(window "^Поиск$")
  if [ -n "$search" ]; then
    xdotool windowactivate --sync "$search" key ctrl+shift+Delete Return
    sleep 1
    shot search-cleared
  fi
else
  echo "walk-dialogs: F4 opened no search form" >&2
  status=1
fi

# Ctrl+Shift+C: the calculator; a formula evaluated with Enter.
xdotool windowactivate --sync "$win" key ctrl+shift+c
calc=$(window "^Калькулятор$")
if [ -n "$calc" ]; then
  xdotool windowactivate --sync "$calc"
  xdotool type --delay 60 -- "2*(3+4)"
  xdotool key Return
  sleep 0.5
  shot_window calculator "$calc"
  xdotool key Escape
else
  echo "walk-dialogs: Ctrl+Shift+C opened no calculator" >&2
  status=1
fi

# Ctrl+Shift+D: the calendar on the session date.
xdotool windowactivate --sync "$win" key ctrl+shift+d
cal=$(window "^Календарь$")
if [ -n "$cal" ]; then
  sleep 0.5
  shot_window calendar "$cal"
  xdotool windowactivate --sync "$cal" key Escape
else
  echo "walk-dialogs: Ctrl+Shift+D opened no calendar" >&2
  status=1
fi

# Ctrl+F11: the inspector on the main window, maximised; the window's node chosen shows its
# properties.
xdotool windowactivate --sync "$win" key ctrl+F11
insp=$(window "^Дизайнер$")
if [ -n "$insp" ]; then
  xdotool windowactivate --sync "$insp" key Home
  sleep 0.5
  shot_window inspector "$insp"
  xdotool windowactivate --sync "$insp" key alt+F4
  sleep 0.5
else
  echo "walk-dialogs: Ctrl+F11 opened no inspector" >&2
  status=1
fi

xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
exit $status
