#!/usr/bin/env bash
# Builds the stored-object benchmarks in a Release configuration and runs them.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target stored_bench
QT_QPA_PLATFORM=offscreen build/bench/bench/stored/stored_bench "$@"
