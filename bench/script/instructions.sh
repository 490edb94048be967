#!/usr/bin/env bash
# Counts the engine's instructions for one unit of work of the script benchmarks under callgrind:
# a figure the host's load does not move, to compare two builds on a busy machine (timings there
# vary by a third). Valgrind is installed here when missing: only this script needs it.
# Usage: bench/script/instructions.sh [-f] [script_bench binary]
#   -f  also the engine's functions that take at least one instruction a unit, each with its share
#       (exclusive counts: what the function runs itself, its inlined callees included)
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v valgrind >/dev/null || { apt-get update -qq && apt-get install -y -qq valgrind; }
split=0
if [ "${1:-}" = "-f" ]; then split=1; shift; fi
bin=${1:-build/bench/bench/script/script_bench}
[ -x "$bin" ] || { echo "instructions: build $bin first (bench/script/run.sh)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# One iteration of the benchmark; its work counted in units (calls, statements, passes).
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" --benchmark_filter="^$1\$" --benchmark_min_time=0 \
    >/dev/null 2>&1
  callgrind_annotate "$out" | grep "qor::" |
    awk -v n="$2" -v b="$1" -v u="$3" -v each="$split" '
      { c = $1; gsub(/,/, "", c); s += c
        if (each && c / n >= 1) {
          f = $0; sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", f); sub(/^[^:]*:/, "", f); sub(/ \[[^]]*\]$/, "", f)
          rows[++k] = sprintf("  %8.1f  %s", c / n, f)
        } }
      END { printf "%-20s %8.1f instructions a %s\n", b, s / n, u; for (i = 1; i <= k; ++i) print rows[i] }'
}
count BM_Script_Fib27 635621 call
count BM_NamedMember 1000000 statement
count BM_Script_Loop10M 10000000 pass
