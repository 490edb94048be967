#!/usr/bin/env bash
# Counts the instructions a source record of the report build costs under callgrind: a figure the
# host's load does not move. Only the run of the report's script is counted (start-up left out).
# Usage: bench/reports/instructions.sh [text|html|xls|fods|rtf ...]   (QOR_BENCH_RECORDS, default 100000)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/bench/bench/reports/reports_bench
[ -x "$bin" ] || { echo "instructions: build $bin first (bench/reports/run.sh)" >&2; exit 1; }
records=${QOR_BENCH_RECORDS:-100000}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for format in "${@:-text html xls fods}"; do
  for f in $format; do
    QOR_BENCH_RECORDS=$records valgrind --tool=callgrind --callgrind-out-file="$out" \
      --toggle-collect='qor::RunDalvoScriptText*' "$bin" --benchmark_filter="^BM_ReportBuild/$f/" >/dev/null 2>&1
    total=$(callgrind_annotate "$out" | awk '/PROGRAM TOTALS/ { gsub(/,/, "", $1); print $1 }')
    awk -v f="$f" -v t="$total" -v n="$records" 'BEGIN { printf "%-5s %9.0f instructions a record (%d records)\n", f, t / n, n }'
  done
done
