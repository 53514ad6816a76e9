#!/usr/bin/env bash
# compilar.sh DIRECTORIO [opciones de cmake...] [-- objetivos...]
# Configures (every time, so a new -D option always takes effect) and builds the
# given targets, or everything.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
opciones=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do opciones+=("$1"); shift; done
[ $# -gt 0 ] && shift
objetivos=()
for objetivo in "$@"; do objetivos+=(--target "$objetivo"); done
cmake -S "$raiz" -B "$dir" -G Ninja "${opciones[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${objetivos[@]}"
