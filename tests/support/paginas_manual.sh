#!/usr/bin/env bash
# paginas_manual.sh PAGINA...
# Each manual page renders without a single warning from groff, and no sentence
# runs into the next: an alternating-font macro (.IR, .BR...) glues its
# arguments together, so "serie" "." "Las" comes out as "serie.Las".
set -uo pipefail
falla=0
for pagina in "$@"; do
    avisos=$(groff -k -man -ww -Tutf8 -z "$pagina" 2>&1)
    if [ -n "$avisos" ]; then
        echo "$pagina: groff avisa:"
        echo "$avisos"
        falla=1
    fi
    pegadas=$(groff -k -man -Tutf8 -P-cbou -rLL=80n "$pagina" 2>/dev/null |
        grep -nP '[a-zñáéíóú][.;:,][A-ZÁÉÍÓÚ][a-zñáéíóú]')
    if [ -n "$pegadas" ]; then
        echo "$pagina: una oración pegada a la siguiente:"
        echo "$pegadas"
        falla=1
    fi
done
exit $falla
