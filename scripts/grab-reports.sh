#!/usr/bin/env bash
# Looks at the HTML and RTF reports as a user would (not in CI): the office test program writes its
# reports (two grouping levels, styled heads and totals, an A4 landscape page; the cell keys one by
# one) and keeps them;
# LibreOffice turns the HTML and the RTF report into PDF, pdftoppm the pages into PNG, and headless
# Chromium (installed here when missing) shows the HTML report as a browser does. Pictures go to
# grabs/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-$root/grabs}
mkdir -p "$out"

scripts/setup.sh
if ! command -v chromium >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

build="$root/build/test"
[ -f "$build/build.ninja" ] || { echo "grab-reports: build the tests first (scripts/test.sh)" >&2; exit 1; }
cmake --build "$build" -j "${QOR_JOBS:-3}" --target reports_office_tests
kept=$(QOR_OFFICE_KEEP=1 QT_QPA_PLATFORM=offscreen "$build/tests/reports/office/reports_office_tests" \
         --gtest_brief=1 | sed -n 's/^office files kept in //p')
[ -d "$kept" ] || { echo "grab-reports: the office tests kept no files" >&2; exit 1; }
trap 'rm -rf "$kept"' EXIT

pdf="$kept/grab-pdf"
soffice -env:UserInstallation="file://$kept/grab-profile" --headless --convert-to pdf --outdir "$pdf" \
  "$kept/out/styled_html.html" "$kept/out/styled_rtf.rtf" "$kept/out/keys_html.html" "$kept/out/keys_rtf.rtf" >/dev/null
for name in styled_html styled_rtf keys_html keys_rtf; do
  pdftoppm -png -r 60 "$pdf/$name.pdf" "$out/report-$name"
done
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,900 \
  --screenshot="$out/report-styled_html-chromium.png" "file://$kept/out/styled_html.html" 2>/dev/null
ls -1 "$out"/report-*.png
