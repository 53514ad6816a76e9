#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build, the
# Windows build with its tests under wine, the Debian package and its checks, the
# AddressSanitizer/UBSan build, and the fuzz target for a bounded time.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/dependencias.sh" pruebas
export QT_QPA_PLATFORM=offscreen

echo "== Compilación normal"
# Tests on, also where scripts/ejecutar.sh left this folder without them.
"$raiz/scripts/compilar.sh" "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
ctest --test-dir "$raiz/build" --output-on-failure -j 2

echo "== Windows: MinGW-w64, Qt de las fuentes de Debian, pruebas bajo wine"
# The Linux simulator of the build above is the printer the Windows programs reach.
"$raiz/scripts/windows.sh"

echo "== Paquete Debian"
deb=$("$raiz/scripts/paquete.sh" | tail -n 1)
"$raiz/tests/paquete/comprobar.sh" "$deb"

echo "== Compilación con AddressSanitizer y UBSan"
"$raiz/scripts/compilar.sh" "$raiz/build-san" -DCMAKE_BUILD_TYPE=Debug -DCOTELOR_SANITIZE=ON
# The soak keeps its shape but runs fewer exchanges under the sanitizers' cost.
COTELOR_SOAK_EXCHANGES=${COTELOR_SOAK_EXCHANGES_SAN:-1000} \
    ctest --test-dir "$raiz/build-san" --output-on-failure -j 2

if [ -x "$raiz/tests/fuzz/correr.sh" ]; then
    echo "== Fuzzing del intercambio (${COTELOR_FUZZ_SEGUNDOS:-60} s)"
    "$raiz/tests/fuzz/correr.sh" "${COTELOR_FUZZ_SEGUNDOS:-60}"
fi
