# Shared by the walks in a real window (sourced, not run: walk-road.sh, walk-close.sh,
# walk-users.sh): installs what is missing, starts a virtual X display with a small window manager,
# and offers the steps the walks take. Set `out` before sourcing; the program a walk starts goes
# into `prog`.
# shellcheck source=scripts/x-tools.sh
. scripts/x-tools.sh
install_x_tools openbox

xvfb=""
wm=""
prog=""
demo_started=""
# Programs a walk keeps running besides prog (their run.sh process ids, blank-separated).
others=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  # shellcheck disable=SC2086
  [ -n "$others" ] && kill $others 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$demo_started" ] && { QOR_DEMO_CLIENT=$xvfb scripts/demo-db.sh stop || true; }
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb "$out"
# QOR_WALK_WM_DEBUG=1: the window manager logs every event it takes (wm.log).
: >"$out/wm.log"
openbox ${QOR_WALK_WM_DEBUG:+--debug} >>"$out/wm.log" 2>&1 &
wm=$!

# The walk's own demo database (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks) and
# runtime folder (OUTDIR/runtime: the program's day's log and report folder), so that nothing
# another run of the program leaves there is taken for the walk's.
use_own_folders() {
  export QOR_DEMO_DB_DIR=${QOR_DEMO_DB_DIR:-$out/demo-db}
  export XDG_RUNTIME_DIR="$out/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

step=0
shot() {
  step=$((step + 1))
  sleep 1
  xwd -root -silent | /usr/bin/convert xwd:- "$out/$(printf '%02d' "$step")-$1.png"
  echo "walk: step $step: $1 -> $out/$(printf '%02d' "$step")-$1.png"
}
# A dialog by itself: on the whole screen's picture a dialog (a window of another visual, with no
# compositing manager) comes out black although it is drawn.
shot_window() {
  step=$((step + 1))
  xwd -id "$2" -silent | /usr/bin/convert xwd:- "$out/$(printf '%02d' "$step")-$1.png" || true
  echo "walk: step $step: $1 -> $out/$(printf '%02d' "$step")-$1.png"
}
# A box the program shows now (a failure's text), grabbed by its own window.
grab_box() {
  local box
  box=$(first_window "Внимание|Ошибка|Предупреждение")
  [ -z "$box" ] || shot_window box "$box"
}

# The first window whose title matches, waited for up to a minute.
window() {
  poll 120 "$prog" first_window "$1"
}

# The first visible window titled TITLE, if one shows now.
first_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}

# The first visible window titled TITLE other than the browser ($win), if one shows now.
other_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$win" | head -n 1 || true
}

# The active window when it is neither the browser ($win) nor one of the windows given: a dialog
# whose own title is empty (a report's dialog shows its title inside).
new_active_window() {
  local active w
  active=$(xdotool getactivewindow 2>/dev/null || true)
  [ -n "$active" ] && [ "$active" != "$win" ] || return 0
  for w in "$@"; do [ "$active" != "$w" ] || return 0; done
  echo "$active"
}

# The Cyrillic letters on keys of their own (free keys and the multimedia ones), small and capital,
# once per display: for a letter it finds on no key xdotool lends a key for the moment of the press,
# and a program that reads the changed keymap late drops the letter.
cyrillic_keys=""
map_cyrillic_keys() {
  [ -z "$cyrillic_keys" ] || return 0
  local name n=0 free expr=()
  mapfile -t free < <(xmodmap -pke | awk '$2 > 8 && (NF == 3 || $4 ~ /^XF86/) {print $2}')
  for name in a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che sha shcha \
    hardsign yeru softsign e yu ya; do
    expr+=(-e "keycode ${free[n]} = Cyrillic_$name Cyrillic_${name^^}")
    n=$((n + 1))
  done
  xmodmap "${expr[@]}"
  sleep 1
  cyrillic_keys=1
}

# TEXT typed into the focused control: Cyrillic letters by their keys (map_cyrillic_keys; xdotool's
# type drops them now and then), everything else as typed.
type_text() {
  local LC_ALL=C.UTF-8 text=$1 i c lower k
  local -A ru=([а]=a [б]=be [в]=ve [г]=ghe [д]=de [е]=ie [ё]=io [ж]=zhe [з]=ze [и]=i [й]=shorti [к]=ka
    [л]=el [м]=em [н]=en [о]=o [п]=pe [р]=er [с]=es [т]=te [у]=u [ф]=ef [х]=ha [ц]=tse [ч]=che [ш]=sha
    [щ]=shcha [ъ]=hardsign [ы]=yeru [ь]=softsign [э]=e [ю]=yu [я]=ya)
  map_cyrillic_keys
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    lower=${c,,}
    if [ -n "${ru[$lower]:-}" ]; then
      # A capital is its letter's key with Shift.
      k="Cyrillic_${ru[$lower]}"
      [ "$c" = "$lower" ] || k="shift+$k"
      xdotool key "$k"
    else
      xdotool type -- "$c"
    fi
    sleep 0.05
  done
}

# Runs CMD (with its arguments) every half second, up to TRIES times, until it prints something,
# and prints that; gives up at once when process PID has ended.
poll() {
  local tries=$1 pid=$2 got=""
  shift 2
  for _ in $(seq "$tries"); do
    got=$("$@" || true)
    [ -n "$got" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "$got"
}

# A cell clicked at X Y of the browser, F2 edits it, TEXT typed at its end, Ctrl+S posts.
edit_cell() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
  sleep 0.3
  xdotool key F2 End
  type_text "$3"
  sleep 0.3
  xdotool key ctrl+s
}

# Starts the program through scripts/run.sh (its log: $out/LOG) with USER/PASSWORD, kwt/kwt unless
# given, and waits for the login panel: the build and the demo database come first.
# QOR_WALK_PROGRAM names a program built elsewhere from the same sources to run instead (the walk's
# demo database then started through scripts/demo-db.sh, registered under the display's server).
start_program() {
  if [ -n "${QOR_WALK_PROGRAM:-}" ]; then
    local conn
    conn=$(QOR_DEMO_CLIENT=$xvfb scripts/demo-db.sh start)
    demo_started=1
    echo "run: the demo database: $conn" >"$out/$1"
    "$QOR_WALK_PROGRAM" "$conn" "${2:-kwt/kwt}" >>"$out/$1" 2>&1 &
  else
    scripts/run.sh "${2:-kwt/kwt}" >"$out/$1" 2>&1 &
  fi
  prog=$!
  while kill -0 "$prog" 2>/dev/null && ! grep -q '^run: the demo database' "$out/$1"; do sleep 1; done
  win=$(window "Идентификация пользователя")
  [ -n "$win" ] || { echo "walk: no login panel (log: $out/$1)" >&2; exit 1; }
}

# The program started (start_program LOG USER/PASSWORD) and the user logged in: the browser's
# window in $win.
log_in() {
  start_program "$1" "$2"
  xdotool windowactivate --sync "$win" key Return
  win=$(window "@QOR|Демо-Трейд")
  [ -n "$win" ] || { echo "walk: no browser after the login of $2 (log: $out/$1)" >&2; shot failed; grab_box; exit 1; }
}

# From the browser's tree (window $win): "Документы" (the top node's first section) / "Входящие"
# (its first folder) / its third letter, ВХ-0003, one key at a time (a node's view opens between
# the keys).
walk_to_third_letter() {
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 100 72 click 1
  sleep 0.5
  for k in Left Right Down Right Down Right Down Down Down; do
    xdotool key "$k"
    sleep 3
  done
}

# The program started (start_program LOG), kwt logged in, and from the tree's top node the keys
# walk to "Справочники" and its first book, "Контрагенты": the list beside the tree.
open_clients() {
  start_program "$1"
  xdotool windowactivate --sync "$win" key Return
  win=$(window "@QOR|Демо-Трейд")
  [ -n "$win" ] || { echo "walk: no browser after the login (log: $out/$1)" >&2; shot failed; exit 1; }
  walk_to_clients
  sleep 1
}

# From the browser's tree (window $win): its top node clicked, the keys walk to "Справочники" and
# its first book, "Контрагенты".
walk_to_clients() {
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 100 72 click 1
  sleep 0.5
  xdotool key Right Down Down
  sleep 1
  xdotool key Right Down
}

# "Параметры" from the browser ($win): the tree and the lookups refreshed every minute (the second
# row of each group's first column), and with a second argument "manual" saving made manual (the
# autosave box cleared), grabbed as NAME-options, then OK; the moment they were set in $timers_set.
refresh_every_minute() {
  xdotool windowactivate --sync "$win" key ctrl+alt+shift+space
  local opts
  opts=$(window "Параметры")
  [ -n "$opts" ] || { echo "walk: no options dialog" >&2; shot failed; exit 1; }
  xdotool windowactivate --sync "$opts"
  xdotool mousemove --window "$opts" 30 88 click 1
  xdotool mousemove --window "$opts" 30 212 click 1
  [ "${2:-}" != manual ] || xdotool mousemove --window "$opts" 20 278 click 1
  sleep 0.5
  shot_window "$1-options" "$opts"
  xdotool mousemove --window "$opts" 268 418 click 1
  timers_set=$(date +%s)
  echo "walk: refresh timers set at $(date -u +%T)"
  xdotool windowactivate --sync "$win"
}

# The program started (log_in LOG USER/PASSWORD), the user walked to "Контрагенты" and a client's
# name clicked (QOR_WALK_NAME_X/Y).
click_client_name() {
  log_in "$1" "$2"
  walk_to_clients
  sleep 2
  xdotool mousemove --window "$win" "${QOR_WALK_NAME_X:-560}" "${QOR_WALK_NAME_Y:-218}" click 1
  sleep 0.5
}

# psql on the walk's demo database (started for the query when no program runs on it): the rows
# of QUERY, one a line.
demo_query() {
  local conn host port db user psql
  conn=$(QOR_DEMO_CLIENT=$$ scripts/demo-db.sh start) || return 0
  host=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^HostName=//p')
  port=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^Port=//p')
  db=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^Database=//p')
  user=$(printf '%s' "$conn" | tr ';' '\n' | sed -n 's/^User=//p')
  psql=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)
  # As kwt, the administrator whose role's password is his name (off the command line).
  PGPASSWORD=kwt "$psql" -X -h "$host" ${port:+-p "$port"} -U "${user:-kwt}" -d "$db" -A -t -c "$1" 2>&1 || true
  QOR_DEMO_CLIENT=$$ scripts/demo-db.sh stop || true
}

# The browser (window $win) closed; a question it asks is dismissed; the program is given five
# seconds to end.
close_program() {
  xdotool windowclose "$win" 2>/dev/null || true
  local ask
  ask=$(window "Подтверждение|Внимание|Вопрос")
  [ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Escape
  for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
}

# The box (window ASK) answered "Нет" by its button's letter, as a user with the Russian layout
# presses it.
answer_no() {
  map_cyrillic_keys
  xdotool windowactivate --sync "$1" key Cyrillic_en
}

# The program's main window closed through the window manager (Alt+F4); a question it asks is
# grabbed and answered No (nothing of the walk is saved), and `asked` says whether one came; the
# program is stopped when it does not end.
asked=""
stop_program() {
  local ask
  asked=""
  xdotool windowactivate --sync "$win" key alt+F4 2>/dev/null || true
  ask=$(poll 6 "$prog" first_window "Подтверждение|Внимание|Вопрос")
  if [ -n "$ask" ]; then
    shot_window closing-question "$ask"
    answer_no "$ask"
    asked=1
  fi
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$prog" 2>/dev/null; then
    echo "walk: the program did not end; stopped" >&2
    kill "$prog" 2>/dev/null || true
    wait "$prog" 2>/dev/null || true
  fi
  prog=""
}
