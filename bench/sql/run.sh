#!/usr/bin/env bash
# Builds the fetch benchmark in a Release configuration and runs the program's side and bare
# libpq's in turns against one test cluster, one process a side and round (the peak memory is the
# process's), pinned to one core; prints each side's medians of wall time, client CPU time and
# peak memory, and the program's ratios to bare libpq.
# Usage: bench/sql/run.sh [-i | -t] [rounds]
#   rounds  pairs of processes (default 7; each process fetches the million rows 5 times)
#   -i      instead: the client's instructions a fetch under callgrind, each side once (a figure
#           the machine's load does not move)
#   -t      instead of bare libpq: the same open inside a transaction, against the open outside
# QOR_BENCH_CPU picks the core (default the last).
set -euo pipefail
cd "$(dirname "$0")/../.."
instr=0
a=BareLibpq b=ZQueryOpen
if [ "${1:-}" = "-i" ]; then instr=1; shift; fi
if [ "${1:-}" = "-t" ]; then a=ZQueryOpen b=ZQueryOpenInTransaction; shift; fi
rounds=${1:-7}
cpu=${QOR_BENCH_CPU:-$(($(nproc) - 1))}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target sql_bench -j "${QOR_JOBS:-3}" >/dev/null
bin=build/bench/bench/sql/sql_bench
out=$(mktemp -d)

set -a
eval "$(scripts/pg-test-cluster.sh start)"
set +a
trap 'scripts/pg-test-cluster.sh stop "$QOR_PG_DIR" >/dev/null; rm -rf "$out"' EXIT

if [ "$instr" = 1 ]; then
  command -v valgrind >/dev/null || { apt-get update -qq && apt-get install -y -qq valgrind; }
  # Only the rounds are counted (connecting, SCRAM included, is not): the functions that run one.
  for side in BareLibpq:FetchBare ZQueryOpen:OpenQuery; do
    bench=${side%%:*} fn=${side#*:}
    taskset -c "$cpu" valgrind --tool=callgrind --callgrind-out-file="$out/$bench.cg" --collect-atstart=no \
      --toggle-collect="*$fn(*" "$bin" --benchmark_filter="BM_Fetch1M_$bench/" >/dev/null 2>&1
    total=$(callgrind_annotate "$out/$bench.cg" | awk '/PROGRAM TOTALS/ { gsub(/,/, "", $1); print $1 }')
    printf '%-12s %6.1f M instructions a fetch of 1,000,000 rows\n' "$bench" "$(echo "$total / 5 / 1000000" | bc -l)"
  done
  exit 0
fi

# One line a process: wall ms, CPU ms, peak MB.
run() {
  taskset -c "$cpu" "$bin" --benchmark_filter="BM_Fetch1M_$1/" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_/ { print $3, $4, $NF }' >>"$out/$1"
}
for ((r = 0; r < rounds; ++r)); do
  # Alternate which side goes first, so that neither always follows the other.
  if ((r % 2)); then run "$b"; run "$a"; else run "$a"; run "$b"; fi
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for s in "$a" "$b"; do
  for k in 1 2 3; do eval "m_${s}_$k=$(cut -d' ' -f$k "$out/$s" | median)"; done
done
printf '%-24s %9s %9s %9s   (%d rounds, core %s, load %s)\n' side "wall ms" "CPU ms" "peak MB" "$rounds" "$cpu" \
  "$(cut -d' ' -f1 /proc/loadavg)"
for s in "$a" "$b"; do
  eval "printf '%-24s %9.1f %9.1f %9.1f\n' $s \$m_${s}_1 \$m_${s}_2 \$m_${s}_3"
done
ratio() { local x="m_${b}_$1" y="m_${a}_$1"; echo "${!x} / ${!y}" | bc -l; }
printf '%-24s %8.2fx %8.2fx %8.2fx\n' ratio "$(ratio 1)" "$(ratio 2)" "$(ratio 3)"
