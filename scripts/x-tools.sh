# Sourced by the scripts that drive the program on a virtual X display.
# install_x_tools [COMMAND...]: installs the display, the screenshot tools and xdotool when missing,
# and the packages of the same name as each COMMAND that is missing.
install_x_tools() {
  local need=() cmd sudo=""
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v xwd >/dev/null || need+=(x11-apps)
  command -v xdotool >/dev/null || need+=(xdotool)
  # The keymap given keys of their own for the Cyrillic letters (walk-lib.sh's type_text).
  command -v xmodmap >/dev/null || need+=(x11-xserver-utils)
  # The display's own cookie (start_xvfb).
  command -v xauth >/dev/null || need+=(xauth)
  for cmd in "$@"; do command -v "$cmd" >/dev/null || need+=("$cmd"); done
  # ImageMagick's own convert: another one earlier on PATH may not read xwd pictures.
  [ -x /usr/bin/convert ] || need+=(imagemagick)
  [ ${#need[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q "${need[@]}" >/dev/null
}

# start_xvfb FOLDER: a virtual X display (1280x800) on a number the X server chooses itself
# (-displayfd: it takes the first it can hold, its lock file and both its sockets, so no display
# number that another local user listens on is ever taken for ours), taking only clients with the
# random cookie of FOLDER/xauthority (owner-only; exported as XAUTHORITY), its log FOLDER/xvfb.log.
# Sets DISPLAY and `xvfb` (the server's process id). Stops the calling script when the server does
# not start, or a client with the cookie cannot reach it.
start_xvfb() {
  local dir file number="" cookie
  dir=$(cd "$1" && pwd)
  file=$dir/xauthority
  rm -f "$file" "$dir/xvfb.display"
  (umask 077 && : >"$file" && : >"$dir/xvfb.display")
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display an entry names: the cookie is
  # filed under a display of no account for the server, then under the one it chose for clients.
  xauth -q -f "$file" add ":0" MIT-MAGIC-COOKIE-1 "$cookie"
  Xvfb -displayfd 3 -auth "$file" -screen 0 1280x800x24 -nolisten tcp 3>"$dir/xvfb.display" >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    number=$(head -n 1 "$dir/xvfb.display")
    [ -n "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if ! [[ $number =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb" 2>/dev/null; then
    kill "$xvfb" 2>/dev/null || true
    echo "x-tools: the virtual display did not start (log: $dir/xvfb.log):" >&2
    tail -n 5 "$dir/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$number"
  xauth -q -f "$file" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
  export XAUTHORITY=$file
  if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    kill "$xvfb" 2>/dev/null || true
    echo "x-tools: the virtual display $DISPLAY does not take our cookie (log: $dir/xvfb.log)" >&2
    exit 1
  fi
}
