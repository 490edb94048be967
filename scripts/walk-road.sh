#!/usr/bin/env bash
# Walks the main road in a real window: a virtual X display with a small window manager, the
# program that scripts/run.sh starts, real keys sent to it and a screenshot of the whole screen after
# each step. Installs what is missing (quick when present). Not part of CI.
#   scripts/walk-road.sh [OUTDIR]      (default: build/walk-road)
# Steps: the login panel filled with kwt/kwt; Enter: the browser with the company tree; the tree's
# "Справочники" opened (Down, then Enter on the tree); its list shown; the window menu dropped down.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-road}
mkdir -p "$out"

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xwd >/dev/null || need+=(x11-apps)
command -v xdotool >/dev/null || need+=(xdotool)
command -v openbox >/dev/null || need+=(openbox)
[ -x /usr/bin/convert ] || [ -x /usr/local/bin/convert ] || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q "${need[@]}" >/dev/null
fi

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
wm=""
prog=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
openbox >"$out/wm.log" 2>&1 &
wm=$!

step=0
shot() {
  step=$((step + 1))
  sleep 1
  xwd -root -silent | convert xwd:- "$out/$(printf '%02d' "$step")-$1.png"
  echo "walk-road: step $step: $1 -> $out/$(printf '%02d' "$step")-$1.png"
}
# The first window whose title matches, waited for up to a minute.
window() {
  local w=""
  for _ in $(seq 120); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    kill -0 "$prog" 2>/dev/null || break
    sleep 0.5
  done
  echo "$w"
}

scripts/run.sh kwt/kwt >"$out/run.log" 2>&1 &
prog=$!
win=$(window "Идентификация пользователя")
[ -n "$win" ] || { echo "walk-road: no login panel (log: $out/run.log)" >&2; exit 1; }
shot login
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-road: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
shot browser
xdotool windowactivate --sync "$win"
# A click on the tree's top node gives the tree the focus; the keys then open the root and walk
# down to its second section ("Справочники"), which opens as the selection moves.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
xdotool key Right Down Down
shot books
# F11 hides the tree and shows it again.
xdotool key F11
shot tree-hidden
xdotool key F11
shot tree-shown
# The window menu's tool button drops its menu down.
xdotool mousemove --window "$win" 1200 34 click 1
shot menu
xdotool key Escape
xdotool windowclose "$win" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
