#!/usr/bin/env bash
# Builds the report benchmarks (and the stdio peer beside them) in a Release configuration and runs
# them headless, pinned to one core (QOR_BENCH_CPU, default the last) so that a report and its peer
# alternate on the same core.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target reports_bench report_stdio_peer -j "${QOR_JOBS:-3}"
exec taskset -c "${QOR_BENCH_CPU:-$(($(nproc) - 1))}" build/bench/bench/reports/reports_bench "$@"
