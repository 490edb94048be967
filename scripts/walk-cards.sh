#!/usr/bin/env bash
# The document workflow walked in a real window (Xvfb, openbox, xdotool; not part of CI), a
# screenshot after each step: kwt logs in; in the company tree "Реестры" / "Журналы регистрации"
# shows the registration cards grouped by register (the incoming letters first); the registers'
# button on the tool bar switches grouping off (every card); "Документы" / "Договоры" / "Договор № 7"
# shows the contract's states and resolutions in the card frame.
#   scripts/walk-cards.sh [OUTDIR]      (default: build/walk-cards)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_REGVIEW_X and QOR_WALK_REGVIEW_Y: where the registers' button stands on the tool bar.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-cards}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

start_program run.log
shot login
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-cards: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
shot browser

# The tree's top node; "Реестры" is its third section, "Журналы регистрации" the third item in it.
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
xdotool key --delay 500 Right Down Down Down
sleep 1
xdotool key --delay 500 Right Down Down Down
sleep 2
shot registers-grouped

# Grouping off: every card, the registers hidden.
xdotool mousemove --window "$win" "${QOR_WALK_REGVIEW_X:-235}" "${QOR_WALK_REGVIEW_Y:-34}" click 1
sleep 1
shot registers-all

# "Документы" (the first section) / "Договоры" (its fourth folder) / its first document, the
# contract 106.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
xdotool key --delay 500 Left Right Down
sleep 1
xdotool key --delay 500 Right
sleep 1
xdotool key --delay 500 Down Down Down Down
sleep 1
xdotool key --delay 500 Right
sleep 1
xdotool key --delay 500 Down
sleep 2
shot contract-card

close_program
