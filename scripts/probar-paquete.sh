#!/usr/bin/env bash
# probar-paquete.sh [PAQUETE.deb]
# Installs the package with apt, runs the installed programs from /usr/bin
# (versions, one request against the built-in simulator with its log, the
# manual pages), then removes the package. It changes the machine (as root or
# with sudo), so the ordinary test run does not call it. Without an argument
# it builds the package first with scripts/paquete.sh.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
    deb=$(realpath "$1")
else
    deb=$("$raiz/scripts/paquete.sh" | tail -n 1)
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

if dpkg-query -W -f='${Status}' cotelor 2>/dev/null | grep -q "install ok installed"; then
    echo "probar-paquete.sh: cotelor ya está instalado; quítelo antes (apt remove cotelor)" >&2
    exit 1
fi

tmp=$(mktemp -d)
quitar() {
    echo "== Quitando el paquete"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq cotelor >/dev/null
    rm -rf "$tmp"
}
trap quitar EXIT

echo "== Instalando $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null

version=$(dpkg-deb -f "$deb" Version)
echo "== Programas instalados"
for programa in cotelor cotelor-cli cotelor-simulador; do
    [ "$(command -v "$programa")" = "/usr/bin/$programa" ] ||
        { echo "FALLA: $programa no está en /usr/bin" >&2; exit 1; }
    man -w "$programa" >/dev/null || { echo "FALLA: falta man $programa" >&2; exit 1; }
done
salida=$(/usr/bin/cotelor-cli --version)
echo "$salida"
[ "$salida" = "cotelor-cli $version" ] || { echo "FALLA: se esperaba cotelor-cli $version" >&2; exit 1; }

echo "== Un pedido contra el simulador"
cd "$tmp"
/usr/bin/cotelor-cli fechas --mes-anterior --resumido --simulador --registro "$tmp/cierres.log"
cat "$tmp/cierres.log"
grep -q '"result":"aceptado"' "$tmp/cierres.log" ||
    { echo "FALLA: el registro no dice aceptado" >&2; exit 1; }

echo "probar-paquete.sh: el paquete se instala, sus programas funcionan desde /usr/bin y se quita"
