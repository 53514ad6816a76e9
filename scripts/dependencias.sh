#!/usr/bin/env bash
# Installs, with apt-get, what building, running and testing need (Debian 12).
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

paquetes=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    fonts-liberation2 fonts-wine
    ser2net picocom
    debhelper lintian appstream bash-completion
)

faltan=()
for p in "${paquetes[@]}"; do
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
