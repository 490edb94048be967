#!/usr/bin/env bash
# Builds the report benchmarks in a Release configuration and runs them headless.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target reports_bench -j "${QOR_JOBS:-3}"
build/bench/bench/reports/reports_bench "$@"
