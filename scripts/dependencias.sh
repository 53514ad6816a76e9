#!/usr/bin/env bash
# dependencias.sh [ejecutar|paquete|pruebas]
# Installs, with apt-get, what one use of the tree needs (Debian 12):
#   ejecutar  build the programs and run the window (scripts/ejecutar.sh)
#   paquete   build the Debian package (scripts/paquete.sh)
#   pruebas   everything: the tests, the package and its checks, the fuzzer
#             (scripts/pruebas.sh); the default
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

uso=${1:-pruebas}

# The compiler, the build tools and Qt (Core, Network, Widgets and Test come
# with qt6-base-dev, and with it the platform plugins).
compilar=(g++ cmake ninja-build qt6-base-dev qt6-serialport-dev)
# The window's fonts: Arial's metrics and MS Sans Serif.
ejecutar=("${compilar[@]}" fonts-liberation2 fonts-wine)
# dpkg-buildpackage asks for build-essential besides debian/control's list.
paquete=("${compilar[@]}" build-essential debhelper)
pruebas=(
    "${ejecutar[@]}" "${paquete[@]}"
    libgtest-dev
    ser2net picocom          # real programs the shared-port and network tests run
    bash-completion          # the completion's tests load it
    groff-base               # the manual pages are rendered with warnings on
    lintian appstream        # tests/paquete/comprobar.sh
    clang libclang-rt-14-dev # the fuzzer (libFuzzer, ASan, UBSan)
)

case $uso in
    ejecutar) paquetes=("${ejecutar[@]}") ;;
    paquete) paquetes=("${paquete[@]}") ;;
    pruebas) paquetes=("${pruebas[@]}") ;;
    *)
        echo "uso: $(basename "$0") [ejecutar|paquete|pruebas]" >&2
        exit 64
        ;;
esac

faltan=()
for p in "${paquetes[@]}"; do
    [[ " ${faltan[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Hace falta ser root (o tener sudo) para instalar: ${faltan[*]}" >&2; exit 1; }
    sudo=sudo
fi
echo "Instalando: ${faltan[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${faltan[@]}"
