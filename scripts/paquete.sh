#!/usr/bin/env bash
# Builds the Debian package (debhelper, from debian/) in build-deb/ and prints
# its path on the last line. Installs what is missing first, like the other
# scripts. Install the result with: sudo apt install ./build-deb/cotelor_*.deb
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/dependencias.sh" paquete

version=$(dpkg-parsechangelog -l "$raiz/debian/changelog" -S Version)
proyecto=$(sed -n 's/^project(Utl_Cotelor VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
if [ "$version" != "$proyecto" ]; then
    echo "paquete.sh: debian/changelog dice $version y CMakeLists.txt dice $proyecto;" \
         "agregue una entrada a debian/changelog (dch -v $proyecto)" >&2
    exit 1
fi

# dpkg-buildpackage writes its results beside the source folder, so the tree is
# copied into build-deb/ (without build folders and git data) and built there.
salida=$raiz/build-deb
fuente=$salida/cotelor-$version
rm -rf "$salida"
mkdir -p "$fuente"
tar -C "$raiz" --exclude=./.git --exclude='./build*' --exclude=./.cache -cf - . |
    tar -C "$fuente" -xf -

registro=$salida/construccion.log
echo "Construyendo el paquete (detalle en $registro)" >&2
if ! (cd "$fuente" &&
      DEB_BUILD_OPTIONS="parallel=$(nproc) noautodbgsym" dpkg-buildpackage -b -us -uc) \
      >"$registro" 2>&1; then
    tail -n 40 "$registro" >&2
    echo "paquete.sh: falló la construcción del paquete; el detalle está en $registro" >&2
    exit 1
fi
rm -rf "$fuente"

deb=$salida/cotelor_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "paquete.sh: no se encontró $deb" >&2; exit 1; }
echo "$deb"
