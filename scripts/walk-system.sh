#!/usr/bin/env bash
# The settings the login loaded, seen in a real window (Xvfb, openbox, xdotool; not part of CI), a
# screenshot after each step: kwt logs in and opens "Справочники" / "Контрагенты", whose list shows
# its titles over the columns, a title with a line break on two rows; the window menu dropped down,
# its "Система" with one entry per database alias, and the first alias's commands.
#   scripts/walk-system.sh [OUTDIR]      (default: build/walk-system)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-system}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

open_clients run.log
shot clients

# The window menu's tool button drops its menu down (from its arrow: the button itself runs its
# action); "Система" is the item after the tools, its submenu the aliases, the first alias's
# submenu its four commands.
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 1229 34 click 1
shot menu
# A popup is a window of another visual: grabbed by itself, the pointer moved onto it first.
popup() {
  local pop
  pop=$(xdotool mousemove --window "$win" "$2" "$3" getmouselocation --shell | sed -n 's/^WINDOW=//p')
  [ -n "$pop" ] && shot_window "$1" "$pop"
}
popup menu-popup 1150 60
# The window menu stands at the screen's right edge: the aliases open to the left of "Система",
# level with it; the first alias's commands open to its right, over the window menu itself.
# The window menu's button ("Окна", right of "Меню") must show whole on the tool bar.
menu_y=${QOR_WALK_SYSTEM_Y:-258}
xdotool mousemove --window "$win" 1000 "$menu_y"
sleep 1
shot system
popup aliases-popup 800 "$menu_y"
# The pointer rests on the first alias: its submenu of commands opens.
xdotool mousemove --window "$win" 780 "$menu_y"
sleep 1.5
shot aliases
popup commands-popup "${QOR_WALK_COMMANDS_X:-1000}" "$menu_y"
sleep 1
shot commands
xdotool key Escape Escape Escape
xdotool windowclose "$win" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
