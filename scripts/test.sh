#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, starts the
# throw-away PostgreSQL cluster the database tests need, runs every test and prints the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

build="$root/build/test"
jobs=${QOR_JOBS:-$(nproc)}
# The tests' time limits scale by one factor (CTest's limits, the tests' watchdog and their
# bounded waits): QOR_TIME_FACTOR when given, else one more for every machine's worth of load
# already running when the tests start.
if [ -z "${QOR_TIME_FACTOR:-}" ]; then
  load=$(cut -d' ' -f1 /proc/loadavg)
  QOR_TIME_FACTOR=$((1 + ${load%.*} / $(nproc)))
fi
export QOR_TIME_FACTOR
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"
# ccache takes units compiled over a precompiled header only with this sloppiness (the build adds
# -fpch-preprocess).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"

# Unity batches over precompiled headers halve the CPU of a clean build, and ccache still shares
# them between checkouts; an edit of one unit recompiles its batch of eight (about four times one
# unit): QOR_FAST_BUILD=OFF builds unit by unit.

# Line tables are enough for the sanitizers' stack traces and build a third faster than full
# debug information; the tests themselves build without optimisation (tests/CMakeLists.txt).
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold \
  -DQOR_SANITIZE=ON -DQOR_TESTS=ON -DQOR_FAST_BUILD="${QOR_FAST_BUILD:-ON}" >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

# The database tests read the cluster's connection from QOR_PG_*; it never outlives this script.
cluster=$(scripts/pg-test-cluster.sh start) || { echo "test: the PostgreSQL test cluster did not start" >&2; exit 1; }
eval "$cluster"
export QOR_PG_DIR QOR_PG_HOST QOR_PG_PORT QOR_PG_DATABASE QOR_PG_USER QOR_PG_PASSWORD QOR_PG_CONN
trap 'scripts/pg-test-cluster.sh stop "$QOR_PG_DIR"' EXIT

(cd "$build" && ctest --output-on-failure -j "$jobs" "$@")

# The sanitizers' allocator holds a freed block back for a while (its quarantine, which catches a
# use after free), so state that one report run leaves behind for the next (keyed by an address,
# say) hides from the run above, and so does a list slot read after a new object took its freed
# object's address. The report, script library and class library tests run once more with the quarantine off (the
# thread's own as well: without it a freed block still waits), where the allocator hands a freed
# block out again at once, and without the fill of new blocks (else a member a constructor forgets
# reads the fill, not what the last run left there). A run of chosen tests (arguments given) leaves
# this out; QOR_REUSE_REPORTS=0 does too.
if [ $# -eq 0 ] && [ "${QOR_REUSE_REPORTS:-1}" != 0 ]; then
  (cd "$build" && ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0:max_malloc_fill_size=0" \
    ctest --output-on-failure -j "$jobs" -R '^(reports|scriptlib|classes)\.[0-9]+$')
fi
