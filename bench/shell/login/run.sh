#!/usr/bin/env bash
# Builds the program and its start-up peer in a Release configuration and runs login_bench pinned
# to one core (QOR_BENCH_CPU, the last one by default), the pair alternating in every round.
set -euo pipefail
cd "$(dirname "$0")/../../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target login_bench
cpu=${QOR_BENCH_CPU:-$(($(nproc) - 1))}
exec taskset -c "$cpu" build/bench/bench/shell/login/login_bench "$@"
