#!/usr/bin/env bash
# Builds the libFuzzer targets of the form streaming readers, the script lexer and compiler, the
# report format-string interpreter and the parsers of texts from outside with clang and runs each.
#   scripts/fuzz.sh [seconds per target, default 600] [target...]
#   scripts/fuzz.sh build [target...]      builds only (proves the fuzz build still compiles)
# Targets: formtext_text, formtext_binary, script_lexer, script_compile, format_string, conn_text,
# server_error, sql_params, search_cell, dalvo_script, data_file, refwalk (the reference walk of
# report groups: a difference from the engine aborts with its seed). New inputs go to build/fuzz/corpus/<target>;
# the seed corpus in fuzz/corpus/ (script/ serves both script targets; the others take the folder
# named by the target's first word) is read, never written. Crashes are left as build/fuzz/crash-* files.
# Not part of CI; the seeds are replayed by the ordinary tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(formtext_text formtext_binary script_lexer script_compile format_string
  conn_text server_error sql_params search_cell dalvo_script data_file refwalk)

scripts/setup.sh
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

build="$root/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQOR_FUZZ=ON -DQOR_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${QOR_JOBS:-3}" --target $(printf 'fuzz_%s ' "${targets[@]}")
[ "$seconds" != build ] || exit 0

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  case "$t" in
    script_*) seeds="$root/fuzz/corpus/script" ;;
    format_string) seeds="$root/fuzz/corpus/format" ;;
    data_file) seeds="$root/fuzz/corpus/datafile" ;;
    refwalk) seeds="$work" ;;  # any four bytes are a seed: no corpus of its own
    formtext_*) seeds="$root/fuzz/corpus/${t#formtext_}" ;;
    *) seeds="$root/fuzz/corpus/${t%%_*}" ;;
  esac
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s"
  (cd "$build" && "./fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$seeds")
done
