#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program. With no printer named
# (--puerto DISPOSITIVO) it talks to the built-in printer simulator.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/dependencias.sh"
"$raiz/scripts/compilar.sh" "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
case " $* " in
    *" --puerto "*|*" --simulador "*) exec "$raiz/build/src/app/cotelor" "$@" ;;
    *) exec "$raiz/build/src/app/cotelor" --simulador "$@" ;;
esac
