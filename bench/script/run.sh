#!/usr/bin/env bash
# Builds the script benchmarks in a Release configuration and runs them beside Lua 5.4 (Debian's
# lua5.4, installed here when missing: only these benchmarks need it).
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v lua5.4 >/dev/null || { apt-get update -qq && apt-get install -y -qq lua5.4; }
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BENCH=ON >/dev/null
cmake --build build/bench --target script_bench
build/bench/bench/script/script_bench "$@"
