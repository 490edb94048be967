#!/usr/bin/env bash
# Checks scripts/run.sh on a machine without a screen: installs a virtual X display and the
# screenshot tools when missing, runs run.sh twice on that display (the second run reuses the demo
# database) and once without any display, and saves a screenshot of the login panel of each run.
# Not part of CI.
#   scripts/check-run.sh [OUTDIR]      (default: build/check-run)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/check-run}
mkdir -p "$out"

# shellcheck source=scripts/x-tools.sh
. scripts/x-tools.sh
install_x_tools

# The display of our own, with its cookie (DISPLAY and XAUTHORITY exported).
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT
start_xvfb "$out"
display=${DISPLAY#:}

# One run: run.sh with the arguments, a screenshot once the login panel shows, then the window
# closed through the window system.
run_once() {
  local name=$1
  shift
  local start=$SECONDS
  DISPLAY=":$display" scripts/run.sh "$@" >"$out/$name.log" 2>&1 &
  local pid=$!
  local win=""
  for _ in $(seq 600); do
    win=$(DISPLAY=":$display" xdotool search --name "Идентификация пользователя" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ -z "$win" ]; then
    echo "check-run: $name: no login panel (log: $out/$name.log)" >&2
    return 1
  fi
  sleep 1
  DISPLAY=":$display" xwd -root -silent | /usr/bin/convert xwd:- "$out/$name.png"
  echo "check-run: $name: login panel after $((SECONDS - start)) s, screenshot $out/$name.png"
  # Once the program runs, no process shows a password given as USER/PASSWORD (ps shows every
  # local user the arguments).
  local a holders
  for a in "$@"; do
    [[ $a != *=* && $a == */?* ]] || continue
    # The text goes to grep by a file, not its arguments, or grep would find itself.
    holders=$(grep -alFf <(printf '%s\n' "$a") /proc/[0-9]*/cmdline 2>/dev/null | grep -v "/proc/$$/" || true)
    if [ -n "$holders" ]; then
      echo "check-run: $name: \"$a\" stays in the arguments of: $holders" >&2
      return 1
    fi
  done
  # Escape is the panel's Cancel, which ends the program.
  DISPLAY=":$display" xdotool windowactivate --sync "$win" key Escape 2>/dev/null ||
    DISPLAY=":$display" xdotool key --window "$win" Escape 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "check-run: $name: the program did not end on Escape" >&2
    pkill -TERM -P "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

run_once first kwt/kwt
run_once second

# run.sh stopped by a signal while the login panel shows: its program ends with it, and no program
# is left on a demo server that run.sh's exit stops. TERM runs run.sh's trap; KILL runs nothing of
# run.sh, and the program still goes.
for sig in TERM KILL; do
  DISPLAY=":$display" scripts/run.sh >"$out/stopped-$sig.log" 2>&1 &
  pid=$!
  program=""
  for _ in $(seq 600); do
    program=$(pgrep -P "$pid" -f 'app/qor' 2>/dev/null | head -n 1 || true)
    [ -n "$program" ] && DISPLAY=":$display" xdotool search --name "Идентификация пользователя" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  [ -n "$program" ] || { echo "check-run: stopped by $sig: the program did not start (log: $out/stopped-$sig.log)" >&2; exit 1; }
  kill "-$sig" "$pid"
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$program" 2>/dev/null; then
    echo "check-run: stopped by $sig: run.sh's program outlived it" >&2
    kill "$program" 2>/dev/null || true
    exit 1
  fi
  wait "$pid" 2>/dev/null || true
  echo "check-run: stopped by $sig: run.sh and its program ended"
done
# Without a display: one line, a non-zero exit, no core dump.
if env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh >"$out/nodisplay.log" 2>&1; then
  echo "check-run: the run without a display succeeded" >&2
  exit 1
fi
echo "check-run: without a display: $(tail -n 1 "$out/nodisplay.log")"
