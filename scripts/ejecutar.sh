#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), and opens the
# window. With no printer named (--puerto DISPOSITIVO) it talks to the built-in
# printer simulator.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/dependencias.sh"
"$raiz/scripts/compilar.sh" "$raiz/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- cotelor cotelor-cli
case " $* " in
    *" --puerto "*|*" --puerto="*|*" --simulador "*) exec "$raiz/build/bin/cotelor" "$@" ;;
    *) exec "$raiz/build/bin/cotelor" --simulador "$@" ;;
esac
