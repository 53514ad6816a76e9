#!/usr/bin/env bash
# Builds (when needed) and runs fuzz_intercambio under ASan + UBSan for a bounded
# time. Usage: tests/fuzz/correr.sh [segundos] [more libFuzzer options...]
#   segundos           time budget, default 60
#   COTELOR_BUILD_FUZZ build folder, default <repo>/build-fuzz
# New inputs found go to <build>/corpus-fuzz (the committed seeds stay as they
# are); a failing input is written to <build>/fallo-* and the script exits non-zero.
set -euo pipefail

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
segundos="${1:-60}"
shift || true
build="${COTELOR_BUILD_FUZZ:-$raiz/build-fuzz}"

if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$raiz" -B "$build" -G Ninja \
        -DCOTELOR_FUZZ=ON -DCOTELOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
ninja -C "$build" fuzz_intercambio

corpus="$build/corpus-fuzz"
mkdir -p "$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# With -jobs, libFuzzer writes fuzz-N.log into the working folder.
cd "$build"
exec "$build/tests/fuzz/fuzz_intercambio" \
    -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fallo-" "$@" "$corpus" "$raiz/tests/fuzz/corpus"
