#!/usr/bin/env bash
# Every job under "Отчёты" run as a new user runs it, one after the other in one session of the
# program, in a real window (Xvfb, openbox, xdotool; not part of CI). The program started with
# kwt/kwt; from the tree's top node the keys open "Отчёты"; each job clicked there shows its job
# frame and is run (Ctrl+R, the question answered Yes); its report file is found in the user's
# report folder and its first lines printed (HTML, RTF and flat ODS turned into rows of text by
# LibreOffice and a tag stripper). The first job gets a message typed at its script's start and
# saved (Ctrl+S); the copy job writes no file: psql reads the rows it stored; "Заказы за период"
# asks in a dialog, answered first with its defaults, then with other file formats; "Итоги
# заказов" opens a window of its own. Last the first job's script is replaced by a word that is no
# key and run (the closing text of failure), the edit left unsaved; psql reads the saved script.
# Every step grabbed into OUTDIR (a dialog by its own window), each result into OUTDIR/<job>.txt;
# each report the job opens is shown by the walk's own opener (as LibreOffice lays it out) and
# grabbed there.
#   scripts/walk-jobs.sh [OUTDIR]      (default: build/walk-jobs)
# The demo database is the walk's own (QOR_DEMO_DB_DIR, default OUTDIR/demo-db, kept between walks),
# and so is the report folder (the program's per-user folder under XDG_RUNTIME_DIR, OUTDIR/runtime).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/walk-jobs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The desktop's opener the program starts for a job's report (REPOPEN): the walk's own "xdg-open",
# first in PATH, writes the command line it was given (a line "--", then one argument a line) into
# OUTDIR/opened.txt and shows the file's first page as LibreOffice prints it (headless, a profile
# of the walk's own; HTML read by Calc, as no browser is installed and Writer/Web printed these
# pages blank) in a window of its own titled "Viewer: <file>". (LibreOffice's own window never
# came up under Xvfb here.) The viewer's title is Latin: the walk's shell may have no UTF-8 locale
# to search windows by a Cyrillic name.
mkdir -p "$out/bin"
rm -rf "$out/opened.txt" "$out/viewer.pids" "$out/view"
cat >"$out/bin/xdg-open" <<OPENER
#!/bin/sh
{ echo --; for a in "\$@"; do printf '%s\\n' "\$a"; done; } >>"$out/opened.txt"
n=\$(grep -c '^--\$' "$out/opened.txt")
dir="$out/view/\$n"
mkdir -p "\$dir"
(
  filter=""
  case "\$1" in
    *.[Hh][Tt][Mm] | *.[Hh][Tt][Mm][Ll]) filter="--infilter=HTML (StarCalc)" ;;
  esac
  soffice -env:UserInstallation=file://$out/lo-view --headless \${filter:+"\$filter"} --convert-to pdf --outdir "\$dir" \\
    "\$1" >>"$out/viewer.log" 2>&1
  pdf=\$(ls "\$dir"/*.pdf 2>/dev/null | head -n 1)
  [ -n "\$pdf" ] && pdftoppm -scale-to-y 760 -scale-to-x -1 -png -f 1 -l 1 "\$pdf" "\$dir/page" && \\
    exec display -title "Viewer: \$(basename "\$1")" "\$(ls "\$dir"/page*.png | head -n 1)"
) >/dev/null 2>&1 &
echo \$! >>"$out/viewer.pids"
OPENER
chmod 700 "$out/bin/xdg-open"
export PATH="$out/bin:$PATH"
# shellcheck source=scripts/walk-lib.sh
. scripts/walk-lib.sh
use_own_folders
reports_dir="$XDG_RUNTIME_DIR/QORDalvo"

# The tree's job nodes under the opened "Отчёты": window points (19 pixels above the screen's).
node_total=157
node_clients=174
node_rates=191
node_copy=208
node_orders=225

list_reports() { ls "$reports_dir" 2>/dev/null | sort || true; }

# The report a run made: the first new file of the report folder, once no spool is left there.
new_report() {
  local now
  now=$(list_reports)
  grep -q '\.tmp$' <<<"$now" && return 0
  comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$now") | grep -v -e '^$' | head -n 1 || true
}

# An HTML file (its charset as its head names it) as text: a table row a line, its cells joined
# by " | "; text outside tables a line per paragraph.
html_rows() {
  python3 - "$1" <<'EOF'
import html.parser, re, sys
raw = open(sys.argv[1], 'rb').read()
m = re.search(rb'charset\s*=\s*["\']?([-\w]+)', raw[:4096], re.I)
text = raw.decode(m.group(1).decode() if m else 'utf-8', 'replace')
class Rows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.lines, self.cells, self.cur, self.skip, self.incell = [], None, '', 0, False
    def flush(self):
        t = ' '.join(self.cur.split())
        if self.cells is not None:
            if self.incell: self.cells.append(t)
        elif t:
            self.lines.append(t)
        self.cur, self.incell = '', False
    def endrow(self):
        self.flush()
        if any(self.cells): self.lines.append(' | '.join(self.cells))
        self.cells = None
    # A cell or row ends where the next one starts, as HTML lets it.
    def handle_starttag(self, tag, attrs):
        if tag in ('style', 'script', 'title'): self.skip += 1
        elif tag == 'tr':
            if self.cells is not None: self.endrow()
            else: self.flush()
            self.cells = []
        elif tag in ('td', 'th') and self.cells is not None: self.flush(); self.incell = True
        elif tag in ('p', 'div', 'br', 'table', 'h1', 'h2', 'h3') and self.cells is None: self.flush()
    def handle_endtag(self, tag):
        if tag in ('style', 'script', 'title'): self.skip -= 1
        elif tag in ('td', 'th') and self.cells is not None: self.flush()
        elif tag in ('tr', 'table') and self.cells is not None: self.endrow()
        elif tag in ('p', 'div', 'table', 'h1', 'h2', 'h3') and self.cells is None: self.flush()
    def handle_data(self, data):
        if not self.skip: self.cur += data
p = Rows()
p.feed(text)
p.close()
if p.cells is not None: p.endrow()
p.flush()
print('\n'.join(p.lines))
EOF
}

# The report NAME made (a file of the report folder) as text in OUTDIR/NAME.txt, its first lines
# printed: a text file as it stands (Windows-1251 unless it reads as UTF-8), HTML by its rows, RTF
# and flat ODS first saved as HTML by LibreOffice.
print_report() {
  local name=$1 file="$reports_dir/$2" html
  case ${2,,} in
    *.txt)
      if iconv -f utf-8 -t utf-8 "$file" >/dev/null 2>&1; then cat "$file"; else iconv -f cp1251 -t utf-8 "$file"; fi ;;
    *.htm | *.html | *.xls) html_rows "$file" ;;
    *)
      rm -rf "$out/lo-html"
      soffice -env:UserInstallation="file://$out/lo-profile" --headless --convert-to html \
        --outdir "$out/lo-html" "$file" >"$out/soffice.log" 2>&1 || true
      html=$(ls "$out/lo-html"/* 2>/dev/null | head -n 1 || true)
      if [ -n "$html" ]; then html_rows "$html"; else echo "(LibreOffice made nothing of it: $out/soffice.log)"; fi ;;
  esac >"$out/$name.txt"
  echo "walk-jobs: $name: the report file $2, its first lines:"
  head -n 12 "$out/$name.txt"
}

# The viewer's windows (started by the walk's opener) now, and the first one that came since
# lo_before.
lo_windows() { xdotool search --onlyvisible --name "^Viewer: " 2>/dev/null | sort || true; }
new_lo_window() { comm -13 <(printf '%s\n' "$lo_before") <(lo_windows) | grep -v -e '^$' | head -n 1 || true; }

# The report the job NAME opened, as the desktop's opener shows it: the command line the opener was
# given last printed, the viewer's window grabbed as NAME-opened, then closed.
show_opened() {
  local name=$1 view
  echo "walk-jobs: $name: the opener was started with:"
  if [ -f "$out/opened.txt" ]; then awk '/^--$/ {n = 0; delete a; next} {a[++n] = $0} END {for (i = 1; i <= n; i++) print "  argument " i ": " a[i]}' "$out/opened.txt"; else echo "  (never)"; fi
  view=$(poll 240 "$prog" new_lo_window)
  if [ -z "$view" ]; then
    echo "walk-jobs: $name: no viewer window came" >&2
    return 0
  fi
  sleep 4
  shot "$name-opened"
  xdotool windowactivate --sync "$view" key q
  sleep 1
}

# The job whose node stands at window point Y of the tree, clicked: its frame shown, grabbed as NAME.
open_job() {
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 150 "$2" click 1
  sleep 2
  shot "$1"
}

# The shown job run as NAME: a click into its script (below the text), Ctrl+R, the question
# grabbed and answered Yes; ANSWER, when given, is called with NAME and the window of the dialog
# the job shows then. The report it writes is waited for and printed; a job that writes none
# (NOFILE given) is only grabbed.
run_job() {
  local name=$1 answer=${2:-} nofile=${3:-} ask dlg made
  before=$(list_reports)
  lo_before=$(lo_windows)
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 700 650 click 1
  sleep 0.3
  xdotool key ctrl+r
  ask=$(window "Вопрос пользователю")
  if [ -n "$ask" ]; then
    sleep 0.5
    shot_window "$name-question" "$ask"
    xdotool windowactivate --sync "$ask" key Return
  else
    echo "walk-jobs: $name: no question before the run" >&2
  fi
  if [ -n "$answer" ]; then
    dlg=$(poll 40 "$prog" new_active_window "$ask")
    if [ -n "$dlg" ]; then
      sleep 1
      "$answer" "$name" "$dlg"
    else
      echo "walk-jobs: $name: no dialog came" >&2
    fi
  fi
  if [ -n "$nofile" ]; then
    sleep 3
    shot "$name-run"
    return 0
  fi
  made=$(poll 40 "$prog" new_report)
  sleep 1
  shot "$name-run"
  if [ -n "$made" ]; then print_report "$name" "$made"; else echo "walk-jobs: $name: no report file came" >&2; fi
  show_opened "$name"
}

# The dialog of "Заказы за период" grabbed; the file format at window point Y of its radio group
# clicked when one is given (format_y), grabbed again; then "Готово".
format_y=""
answer_orders() {
  shot_window "$1-dialog" "$2"
  if [ -n "$format_y" ]; then
    xdotool mousemove --window "$2" 45 "$format_y" click 1
    sleep 0.5
    shot_window "$1-dialog-format" "$2"
  fi
  xdotool mousemove --window "$2" 323 304 click 1
}

start_program run.log
xdotool windowactivate --sync "$win" key Return
win=$(window "@QOR|Демо-Трейд")
[ -n "$win" ] || { echo "walk-jobs: no browser after the login (log: $out/run.log)" >&2; shot failed; exit 1; }
xdotool windowactivate --sync "$win"
# A click on the tree's top node gives the tree the keys: the top node opened, down its sections
# to the fourth, "Отчёты", opened.
xdotool mousemove --window "$win" 100 72 click 1
sleep 0.5
for k in Right Down Down Down Down Right; do xdotool key "$k"; sleep 0.7; done
shot reports

# "Реестр клиентов с платежами": a message typed at its script's start and saved, then run.
open_job clients "$node_clients"
xdotool mousemove --window "$win" 311 101 click 1
sleep 0.3
type_text '-Mes "Проверка из окна" '
shot clients-edited
xdotool key ctrl+s
sleep 1
shot clients-saved
run_job clients

open_job rates "$node_rates"
run_job rates

open_job copy "$node_copy"
run_job copy "" nofile
# The table keeps no time of a row: the last rows stored are the run's (its third row is refused).
echo "walk-jobs: copy: the rows of its run in report_copies, as psql reads them:"
demo_query "SELECT num || '|' || name || '|' || amount || '|' || to_char(orderdate, 'DD.MM.YYYY') || '|' || batch || '|' || note
              FROM (SELECT * FROM report_copies ORDER BY ctid DESC LIMIT 2) r ORDER BY num" | tee "$out/copy.txt"

# The dialog's defaults (HTML), then flat ODS and RTF (the radio group's rows).
open_job orders "$node_orders"
run_job orders answer_orders
format_y=247
run_job orders-ods answer_orders
format_y=201
run_job orders-rtf answer_orders

# "Итоги заказов": a stored object script's window of its own (the browser takes the node's name as
# its title too).
open_job total "$node_total"
total=$(poll 20 "$prog" other_window "Итоги заказов")
if [ -n "$total" ]; then
  sleep 1
  shot_window total-window "$total"
  # Another node, then "Итоги заказов" again: the window that is open comes forward, no second one.
  xdotool windowactivate --sync "$win"
  xdotool mousemove --window "$win" 150 "$node_rates" click 1
  sleep 2
  xdotool mousemove --window "$win" 150 "$node_total" click 1
  sleep 3
  shot total-again
  shot_window total-again-window "$total"
  echo "walk-jobs: windows of \"Итоги заказов\" after the second click: $(xdotool search --onlyvisible --name '^Итоги заказов$' 2>/dev/null | grep -cvx "$win" || true); the active one is the first: $([ "$(xdotool getactivewindow 2>/dev/null)" = "$total" ] && echo yes || echo no)"
  # Alt+F4 asks the window to close (windowclose would destroy it unasked).
  xdotool windowactivate --sync "$total" key alt+F4
  sleep 1
else
  echo "walk-jobs: no window of \"Итоги заказов\"" >&2
fi

# A script that fails: the first job's whole text replaced by a word that is no key, run.
open_job clients-again "$node_clients"
xdotool mousemove --window "$win" 700 300 click 1
xdotool key ctrl+a
type_text '-НетТакогоКлюча'
xdotool key ctrl+r
ask=$(window "Вопрос пользователю")
[ -n "$ask" ] && xdotool windowactivate --sync "$ask" key Return
sleep 2
shot clients-failed
# The failure's message in a window of its own, which waits for a key.
box=$(poll 20 "$prog" other_window "QOR-Dalvo")
if [ -n "$box" ]; then
  shot_window clients-failed-message "$box"
  xdotool windowactivate --sync "$box" key Return
  sleep 1
  shot clients-failed-after
else
  echo "walk-jobs: no message of the failed run" >&2
fi
xdotool windowactivate --sync "$win" key alt+F4
# A question on closing (the unsaved edit) answered No.
ask=$(poll 10 "$prog" first_window "Подтверждение|Внимание|Вопрос")
if [ -n "$ask" ]; then
  sleep 0.5
  shot_window close-question "$ask"
  answer_no "$ask"
fi
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
# The viewers the walk's opener started (they end with the display too).
# shellcheck disable=SC2046
[ -f "$out/viewer.pids" ] && kill $(cat "$out/viewer.pids") 2>/dev/null || true
kill "$prog" 2>/dev/null || true
prog=""
echo "walk-jobs: the saved script's first line, as psql reads it:"
demo_query "SELECT split_part(text, E'\\n', 1) FROM objtexts WHERE id = 137" | tee "$out/saved.txt"
