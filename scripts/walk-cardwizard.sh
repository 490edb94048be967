#!/usr/bin/env bash
# The document card walked in a real window (Xvfb, openbox, xdotool; not part of CI), a screenshot
# after each step: the clerk petrov logs in; "Документы" / "Входящие" / the third letter (ВХ-0003,
# waiting for his answer to its registration) shows its states; Ctrl+K starts the card;
# the card opens on "Резолюции" with the resolutions and the recipients; a double click on the head's
# proposed row answers "Принять к рассмотрению"; the question is grabbed as its own window and
# answered Yes: the letter moves to "На рассмотрении", its notification letter is written and the
# work committed; the states beside the tree show the new state.
#   scripts/walk-cardwizard.sh [OUTDIR]      (default: build/walk-cardwizard)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks).
# QOR_WALK_PROPOSAL_X/Y: where the proposed row stands in the card.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-cardwizard}
mkdir -p "$out"
export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$(cd "$out" && pwd)/demo-db}
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh

start_program run.log petrov/petrov
shot login
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-cardwizard: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
shot browser

# "Документы" / "Входящие" / the third letter.
walk_to_third_letter
shot letter-states

# The card by its shortcut Ctrl+K (the wizard's tool button "Карточка документа" shows it in its
# hint): it opens on its first page, "Резолюции", with the resolution and the proposed recipients.
xdotool windowactivate --sync "$win" key ctrl+k
card=$(window "Карточка документа")
[ -n "$card" ] || { echo "walk-cardwizard: no card (log: $out/run.log)" >&2; shot failed; exit 1; }
sleep 2
shot_window card-first "$card"

# The head's proposed row answers the registration; the question comes as a window of its own.
xdotool mousemove --window "$card" "${QOR_WALK_PROPOSAL_X:-600}" "${QOR_WALK_PROPOSAL_Y:-48}"
sleep 0.5
xdotool click --repeat 2 --delay 80 1
ask=$(window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] || { echo "walk-cardwizard: no question (log: $out/run.log)" >&2; shot_window failed "$card"; exit 1; }
shot_window question "$ask"
xdotool windowactivate --sync "$ask" key Return
sleep 3
# The card has closed; the states beside the tree are read again with the new state.
shot moved
echo "walk-cardwizard: the letters written:"
demo_query "SELECT recipient || ' ' || left(lettertext, 60) FROM letters WHERE created > localtimestamp - interval '10 minutes'" || true

xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool windowclose "$win" 2>/dev/null || true
ask=$(window "Подтверждение|Внимание|Вопрос")
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Escape
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
