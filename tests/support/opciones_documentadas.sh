#!/usr/bin/env bash
# opciones_documentadas.sh PROGRAMA PAGINA_DE_MANUAL [COMPLETADO_DE_BASH]
# Every option and command that PROGRAMA --help names is in its manual page
# and, when given, offered by its bash completion.
set -uo pipefail
programa=$1
pagina=$2
completado=${3:-}
nombre=$(basename "$programa")
fallos=0
falta() { echo "FALTA: $*"; fallos=$((fallos + 1)); }

ayuda=$("$programa" --help) || { echo "$nombre --help falló"; exit 1; }
opciones=$(grep -oE -- '--[a-z][a-z-]*' <<<"$ayuda" | sort -u)
comandos=$(grep -oE -- "$nombre [a-z]+" <<<"$ayuda" | cut -d' ' -f2 | sort -u)
[ -n "$opciones" ] || { echo "no se leyó ninguna opción de $nombre --help"; exit 1; }

# In the page's source every dash of an option is written \-.
for opcion in $opciones; do
    grep -qF -- "${opcion//-/\\-}" "$pagina" || falta "$opcion en $(basename "$pagina")"
done
for comando in $comandos; do
    grep -qE "^\.B[IR]? ${nombre//-/\\\\-} $comando" "$pagina" ||
        falta "el comando $comando en la SINOPSIS de $(basename "$pagina")"
done

if [ -n "$completado" ]; then
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion || { echo "falta bash-completion"; exit 1; }
    # shellcheck disable=SC1090
    source "$completado"
    funcion=$(complete -p "$nombre" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
    # What the completion offers for the words given, the last one being completed.
    ofrece() {
        COMP_WORDS=("$nombre" "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        "$funcion" "$nombre" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}"
    }
    ofrecidas=$({
        ofrece --
        for comando in $comandos; do ofrece "$comando" --; done
    } | sort -u)
    for opcion in $opciones; do
        grep -qxF -- "$opcion" <<<"$ofrecidas" || falta "$opcion en el completado"
    done
    primeros=$(ofrece "")
    for comando in $comandos; do
        grep -qxF -- "$comando" <<<"$primeros" || falta "el comando $comando en el completado"
    done
fi

if [ $fallos -ne 0 ]; then
    echo "$nombre: $fallos faltas en su documentación"
    exit 1
fi
echo "$nombre: $(wc -w <<<"$opciones") opciones y $(wc -w <<<"$comandos") comandos documentados"
