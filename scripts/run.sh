#!/usr/bin/env bash
# Installs what is missing and builds the program. Once the program exists, this also creates and
# starts the local demo database and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

build="$root/build/release"
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold \
    -DQOR_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

if [ -x "$build/app/qor" ]; then
  exec "$build/app/qor" "$@"
fi
echo "run: the libraries are built; the program itself is not part of the build yet."
