#!/usr/bin/env bash
# completado_meses.sh COMPLETADO_DE_BASH
# What the bash completion offers after --mes, for a table of days taken as
# today: this month and the one before, each once. The day is given to the
# completion by a `date` of the test's own that answers as if it were that day
# (relative dates too, counted from it), so the month ends and the turn of the
# year are tried whatever the machine's calendar says.
set -uo pipefail
completado=$1
fallos=0

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "falta bash-completion"; exit 1; }
# shellcheck disable=SC1090
source "$completado"
funcion=$(complete -p cotelor-cli | sed -n 's/.*-F \([^ ]*\).*/\1/p')

hoy=""
date() {
    if [ "${1:-}" = -d ]; then
        command date -d "$hoy $2" "${@:3}"
    else
        command date -d "$hoy" "$@"
    fi
}

# The months offered for `cotelor-cli fechas --mes <actual>`, one a line.
meses() {
    COMP_WORDS=(cotelor-cli fechas --mes "$1")
    COMP_CWORD=3
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$funcion" cotelor-cli "$1" --mes
    printf '%s\n' "${COMPREPLY[@]}"
}

# today | offered for an empty word
casos=(
    "2024-03-31|2024-03 2024-02"
    "2024-05-31|2024-05 2024-04"
    "2023-03-29|2023-03 2023-02"
    "2024-03-01|2024-03 2024-02"
    "2024-01-31|2024-01 2023-12"
    "2024-12-31|2024-12 2024-11"
    "2024-10-15|2024-10 2024-09"
)
for caso in "${casos[@]}"; do
    hoy=${caso%%|*}
    esperado=${caso#*|}
    ofrecido=$(meses "" | tr '\n' ' ')
    if [ "${ofrecido% }" != "$esperado" ]; then
        echo "FALLA: el $hoy, --mes ofrece «${ofrecido% }»; se esperaba «$esperado»"
        fallos=$((fallos + 1))
    fi
done

# What is typed narrows the offer as usual.
hoy=2024-01-31
ofrecido=$(meses 2023 | tr '\n' ' ')
[ "${ofrecido% }" = "2023-12" ] ||
    { echo "FALLA: «2023» completa a «${ofrecido% }»"; fallos=$((fallos + 1)); }

if [ $fallos -ne 0 ]; then
    echo "$fallos casos del completado de --mes fallaron"
    exit 1
fi
echo "completado de --mes: ${#casos[@]} días, cada mes una vez"
