#!/usr/bin/env bash
# Installs what running needs (not what testing and packaging need), builds the
# programs (not the tests), and opens the window. With no printer named (--puerto DISPOSITIVO) it talks to the built-in
# printer simulator. Where there is no display the window cannot open: with no
# printer named, the command-line demo runs on the simulator instead (the last
# seven days, traced); with a printer named, the window says it needs a display
# and nothing is sent.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/dependencias.sh" ejecutar
# Without GoogleTest the tests cannot even be configured; scripts/pruebas.sh
# installs it and turns them on again in the same folder.
pruebas=()
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" ||
    pruebas=(-DBUILD_TESTING=OFF)
"$raiz/scripts/compilar.sh" "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${pruebas[@]}" \
    -- cotelor cotelor-cli
case " $* " in
    *" --puerto "*|*" --puerto="*) exec "$raiz/build/bin/cotelor" "$@" ;;
esac
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "No hay pantalla para la ventana: se muestra en su lugar cotelor-cli contra la impresora simulada." >&2
    set -x
    exec "$raiz/build/bin/cotelor-cli" fechas "$(date -d '6 days ago' +%F)" "$(date +%F)" --simulador --traza
fi
case " $* " in
    *" --simulador "*) exec "$raiz/build/bin/cotelor" "$@" ;;
    *) exec "$raiz/build/bin/cotelor" --simulador "$@" ;;
esac
