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
  # The display's own cookie (x_authority).
  command -v xauth >/dev/null || need+=(xauth)
  for cmd in "$@"; do command -v "$cmd" >/dev/null || need+=("$cmd"); done
  # ImageMagick's own convert: another one earlier on PATH may not read xwd pictures.
  [ -x /usr/bin/convert ] || need+=(imagemagick)
  [ ${#need[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q "${need[@]}" >/dev/null
}

# x_authority DISPLAY FOLDER: a new authority file in FOLDER (owner-only) with a random cookie for
# DISPLAY, exported as XAUTHORITY; start the X server with "-auth $XAUTHORITY", and it takes only
# clients that hold the cookie (another local user who reaches its socket is refused).
x_authority() {
  local file
  file=$(cd "$2" && pwd)/xauthority
  rm -f "$file"
  (umask 077 && : >"$file")
  xauth -q -f "$file" add "$1" MIT-MAGIC-COOKIE-1 "$(mcookie)"
  export XAUTHORITY=$file
}
