#!/usr/bin/env bash
# qt-windows.sh: builds Qt for 64-bit Windows (Core, Gui, Widgets, Network, Test,
# the windows and offscreen platform plugins) from Debian's own qt6-base source
# with Debian's MinGW-w64, once, and prints the folder it is installed in.
# The folder lies outside the checkout, named after the Qt version and the
# options, and is reused when present: a second run costs nothing.
#   COTELOR_QT_WINDOWS_CACHE  where such folders are kept (/var/cache/cotelor)
# Needs root (or sudo) the first time: it enables Debian's source packages and
# installs the cross compiler.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cache=${COTELOR_QT_WINDOWS_CACHE:-/var/cache/cotelor}

falla() { echo "qt-windows: $*" >&2; exit 1; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || falla "hace falta ser root (o tener sudo) para instalar paquetes"
    sudo=sudo
fi

# The options: any change here makes another folder, never a stale reuse.
opciones=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # The system's libraries are Linux ones: Qt's bundled copies are used.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF
    # freetype is what the offscreen platform draws text with.
    -DFEATURE_freetype=ON
    -DFEATURE_opengl=OFF -DINPUT_opengl=no
    # The windows platform plugin of 6.4 does not link without direct2d.
    -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
    # Debian's source lacks the Windows tablet header.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF
)

paquetes=(g++-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools)
faltan=()
for p in "${paquetes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done

# Debian's source packages: a source list made from the machine's own list.
fuentes=/etc/apt/sources.list.d/cotelor-fuentes.sources
habilitar_fuentes() {
    [ -f "$fuentes" ] && return 0
    local origen=/etc/apt/sources.list.d/debian.sources
    if [ -f "$origen" ]; then
        sed -n 's/^Types:.*/Types: deb-src/; p' "$origen" | $sudo tee "$fuentes" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/cotelor-fuentes.list >/dev/null
        fuentes=/etc/apt/sources.list.d/cotelor-fuentes.list
    else
        falla "no se encontró la lista de paquetes de Debian de esta máquina"
    fi
    $sudo apt-get update -qq || falla "apt-get update falló con las fuentes habilitadas"
}

if [ ${#faltan[@]} -gt 0 ]; then
    echo "Instalando: ${faltan[*]}" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${faltan[@]}" >&2 ||
        falla "no se pudieron instalar: ${faltan[*]}"
fi

# The version of the Linux Qt is the version built: the host tools must match.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev) || falla "no hay qt6-base-dev"
clave=$( { printf '%s\n' "$version" "${opciones[@]}"; cat "$raiz/cmake/mingw-w64.cmake"; } | sha256sum | cut -c1-12)
destino="$cache/qt-${version%%[-+]*}-mingw64-$clave"
if [ -f "$destino/.completo" ]; then
    echo "$destino"
    exit 0
fi

habilitar_fuentes
trabajo=$(mktemp -d "${TMPDIR:-/tmp}/qt-windows.XXXXXX")
trap 'rm -rf "$trabajo"' EXIT
echo "Qt $version para Windows: bajando las fuentes de Debian" >&2
(cd "$trabajo" && apt-get source -qq "qt6-base=$version" >"$trabajo/fuente.log" 2>&1) || {
    tail -n 20 "$trabajo/fuente.log" >&2
    falla "apt-get source qt6-base=$version falló"
}
fuente=$(find "$trabajo" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$fuente" ] || falla "no apareció la carpeta de las fuentes de qt6-base"

# The toolchain file stays with the result: Qt's own toolchain file, which the
# program's Windows build uses, loads it from there.
rm -rf "$destino"
mkdir -p "$destino"
cp "$raiz/cmake/mingw-w64.cmake" "$destino/mingw-w64.cmake"
echo "Qt para Windows: configurando (el registro queda en $trabajo)" >&2
cmake -S "$fuente" -B "$trabajo/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$destino/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$destino" \
    "${opciones[@]}" >"$trabajo/configurar.log" 2>&1 || {
    tail -n 40 "$trabajo/configurar.log" >&2
    falla "la configuración de Qt para Windows falló"
}

# Progress: one line each 5 % of ninja's steps.
echo "Qt para Windows: compilando (unos 20 minutos en dos núcleos)" >&2
set +e
NINJA_STATUS='[%f/%t] ' cmake --build "$trabajo/build" -j "$(nproc)" 2>&1 |
    tee "$trabajo/compilar.log" |
    awk -F'[][/]' '/^\[[0-9]+\/[0-9]+\]/ { p = int($2 * 20 / $3); if (p > ultimo) { ultimo = p; printf "  %3d %%\n", p * 5 > "/dev/stderr"; fflush() } }'
estado=${PIPESTATUS[0]}
set -e
if [ "$estado" -ne 0 ]; then
    grep -B2 -A10 -m3 -E 'error|FAILED' "$trabajo/compilar.log" >&2 || tail -n 40 "$trabajo/compilar.log" >&2
    falla "la compilación de Qt para Windows falló"
fi
# The prefix is final from the start: Qt writes it into its files. Only the
# mark makes the folder count as built.
cmake --install "$trabajo/build" >"$trabajo/instalar.log" 2>&1 || {
    tail -n 20 "$trabajo/instalar.log" >&2
    falla "la instalación de Qt para Windows falló"
}
touch "$destino/.completo"
echo "Qt para Windows instalado en $destino" >&2
echo "$destino"
