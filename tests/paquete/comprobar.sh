#!/usr/bin/env bash
# comprobar.sh PAQUETE.deb
# Checks the built package: its file list against contenido.txt, its Depends
# (computed from the binaries) and Recommends, that the installed window finds
# its skins through its link, that the programs run, that the workstation's
# settings are read from /etc/cotelor and not from the program's folder, the
# AppStream data, and lintian (no errors, no warnings; info hints are shown).
set -euo pipefail
export LC_ALL=C.UTF-8
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(cd "$aqui/../.." && pwd)
deb=$(realpath "$1")
fallos=0
ok() { echo "ok: $*"; }
mal() { echo "FALLA: $*" >&2; fallos=$((fallos + 1)); }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# File list: files and links (directories follow from them).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\./, "", p);
                                      if ($7 == "->") print p " -> " $8; else print p }' |
    sort >"$tmp/contenido"
if diff -u "$aqui/contenido.txt" "$tmp/contenido" >"$tmp/diferencia"; then
    ok "lista de archivos ($(wc -l <"$tmp/contenido") entradas)"
else
    mal "la lista de archivos difiere de tests/paquete/contenido.txt:"
    cat "$tmp/diferencia" >&2
fi

# Depends come from dpkg-shlibdeps, never typed in debian/control.
campo() { dpkg-deb -f "$deb" "$1"; }
antes=$fallos
depende=$(campo Depends)
for biblioteca in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
    libqt6network6; do
    sed 's/, /\n/g' <<<"$depende" |
        awk -v b="$biblioteca" '$1 == b && $2 == "(>=" { e = 1 } END { exit !e }' ||
        mal "Depends no trae $biblioteca con su versión mínima: $depende"
done
declarado=$(sed -n '/^Package: cotelor/,/^$/s/^Depends: *//p' "$raiz/debian/control")
[ "$declarado" = '${shlibs:Depends}, ${misc:Depends}' ] ||
    mal "debian/control escribe dependencias a mano: $declarado"
[ "$(campo Recommends)" = "fonts-liberation2, fonts-wine" ] ||
    mal "Recommends: «$(campo Recommends)»"
[ $fallos -eq $antes ] && ok "Depends: $depende"

# The window looks for its skins in its own folder (the link resolved) followed
# by the skin table's paths.
dpkg-deb -x "$deb" "$tmp/raiz"
antes=$fallos
programa=$(readlink -f "$tmp/raiz/usr/bin/cotelor")
[ "$programa" = "$tmp/raiz/usr/libexec/cotelor/cotelor" ] || mal "/usr/bin/cotelor apunta a $programa"
for skin in Vista.cjstyles WinXP.Luna.cjstyles WinXP.Royale.cjstyles iTunes/Normalitunes.ini \
    iTunes/Normal.qss Office2007.cjstyles; do
    [ -f "$(dirname "$programa")/Styles/$skin" ] || mal "la ventana no encuentra Styles/$skin"
done
[ $fallos -eq $antes ] && ok "Styles junto al programa de la ventana"

antes=$fallos
for programa in cotelor cotelor-cli cotelor-simulador; do
    version=$("$tmp/raiz/usr/bin/$programa" --version 2>"$tmp/errores") || true
    [ "$version" = "$programa $(campo Version)" ] ||
        mal "$programa --version dice «$version»: $(cat "$tmp/errores")"
done
[ $fallos -eq $antes ] && ok "los tres programas responden --version"

# The workstation's settings: the machine's in /etc/cotelor (the package brings
# the folder, empty), then the user's; never the program's folder under /usr.
# A saved port that cannot work ends cotelor-cli with 78 naming its file, before
# anything is opened: that tells which file was read.
antes=$fallos
[ -d "$tmp/raiz/etc/cotelor" ] && [ -z "$(ls -A "$tmp/raiz/etc/cotelor")" ] ||
    mal "el paquete no trae /etc/cotelor vacía"
seccion="[$(uname -n | tr '[:lower:]' '[:upper:]')Puerto]"
printf '%s\nPuerto=127.0.0.1:27001\n' "$seccion" >"$tmp/raiz/usr/libexec/cotelor/cotelor-puerto.ini"
mkdir -p "$tmp/config/cotelor"
# Nothing listens on port 1 of this machine: the connection is refused at once.
printf '%s\nPuerto=tcp://127.0.0.1:1\n' "$seccion" >"$tmp/config/cotelor/cotelor-puerto.ini"
estado=0
XDG_CONFIG_HOME="$tmp/config" "$tmp/raiz/usr/bin/cotelor-cli" numeros 1 2 \
    >/dev/null 2>"$tmp/errores" || estado=$?
[ $estado -eq 2 ] && grep -q "127.0.0.1:1" "$tmp/errores" ||
    mal "cotelor-cli no tomó el puerto guardado por el usuario (estado $estado): $(cat "$tmp/errores")"
rm "$tmp/raiz/usr/libexec/cotelor/cotelor-puerto.ini"
# /etc/cotelor itself, seen by the program alone: an /etc of its own, the real
# one with the file laid over it, in a mount namespace where the system allows one.
mkdir -p "$tmp/etc/arriba/cotelor" "$tmp/etc/trabajo"
printf '%s\nPuerto=127.0.0.1:27001\n' "$seccion" >"$tmp/etc/arriba/cotelor/cotelor-puerto.ini"
estado=77
if unshare -m --propagation private true 2>/dev/null; then
    estado=0
    XDG_CONFIG_HOME="$tmp/config" unshare -m --propagation private sh -c '
        mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/arriba,workdir=$1/trabajo" \
            /etc 2>/dev/null || exit 77
        exec "$2" numeros 1 2' sh "$tmp/etc" "$tmp/raiz/usr/bin/cotelor-cli" \
        >/dev/null 2>"$tmp/errores" || estado=$?
fi
if [ $estado -eq 77 ]; then
    echo "(este sistema no deja montar un /etc propio: /etc/cotelor se busca sólo en el programa)"
    grep -q /etc/cotelor "$tmp/raiz/usr/bin/cotelor-cli" || mal "cotelor-cli no nombra /etc/cotelor"
elif [ $estado -ne 78 ] || ! grep -q "/etc/cotelor/cotelor-puerto.ini" "$tmp/errores"; then
    mal "cotelor-cli no leyó /etc/cotelor/cotelor-puerto.ini (estado $estado): $(cat "$tmp/errores")"
fi
[ $fallos -eq $antes ] && ok "la configuración de la estación se lee de /etc/cotelor y del usuario"

if appstreamcli validate-tree --no-net "$tmp/raiz" >"$tmp/appstream" 2>&1; then
    ok "AppStream"
else
    mal "appstreamcli validate-tree:"
    cat "$tmp/appstream" >&2
fi

# lintian: errors and warnings fail; info hints are printed to be looked at.
if lintian --fail-on error,warning --display-info "$deb" >"$tmp/lintian" 2>&1; then
    ok "lintian sin errores ni avisos"
else
    mal "lintian:"
fi
sed '/running with root privileges/d' "$tmp/lintian"

if [ $fallos -ne 0 ]; then
    echo "$fallos comprobaciones del paquete fallaron" >&2
    exit 1
fi
echo "paquete comprobado: $deb"
