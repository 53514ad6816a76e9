#!/usr/bin/env bash
# compilar.sh DIRECTORIO [opciones de cmake...]: configures (once) and builds.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
[ -f "$dir/build.ninja" ] || cmake -S "$raiz" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
