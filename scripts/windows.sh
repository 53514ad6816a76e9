#!/usr/bin/env bash
# windows.sh: builds cotelor, cotelor-cli and their tests for 64-bit Windows with
# MinGW-w64, against Qt built from Debian's own source (scripts/qt-windows.sh),
# and runs the tests under wine: the core's GoogleTest programs, the Qt tests
# that need neither a serial port nor a pseudo-terminal, and two requests over
# TCP (cotelor-cli.exe and the window) to the simulated printer behind ser2net.
# Leaves cotelor.exe and cotelor-cli.exe with every DLL and plugin they need in
# build-windows/bin/. Exits non-zero when anything fails.
#
# Qt SerialPort for Windows is not to be had here: this build leaves the serial
# backend out (COTELOR_PUERTO_SERIE=OFF), and its COM addresses say so.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
salida="$raiz/build-windows"
triple=x86_64-w64-mingw32

falla() { echo "windows: $*" >&2; exit 1; }

qt=$("$raiz/scripts/qt-windows.sh" | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || falla "no hay Qt para Windows en «$qt»"

faltan=()
for p in wine wine64 ser2net; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Instalando: ${faltan[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${faltan[@]}" >/dev/null || falla "no se pudieron instalar: ${faltan[*]}"
fi

echo "== Compilación para Windows (MinGW-w64, Qt $(basename "$qt"))"
# -O2 as the Linux build: at -O3 GCC 12 warns falsely (-Wrestrict) inside
# std::string's own code.
cmake -S "$raiz" -B "$salida" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCOTELOR_PUERTO_SERIE=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build "$salida" -j "$(nproc)"

# The simulated printer and what the Windows programs reach it through run on
# this machine: the Linux simulator, from the normal build when there is one.
simulador="$raiz/build/bin/cotelor-simulador"
if [ ! -x "$simulador" ]; then
    "$raiz/scripts/compilar.sh" "$salida/linux" -DBUILD_TESTING=OFF -- cotelor-simulador
    simulador="$salida/linux/bin/cotelor-simulador"
fi

# Every DLL a program needs that Windows itself does not have, found by
# following the imports through Qt's and MinGW's folders.
carpetas_dll=("$qt/bin" "$(dirname "$($triple-g++-posix -print-libgcc-file-name)")"
    "/usr/$triple/lib")
dlls_de() {
    "$triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
desplegar() {  # desplegar CARPETA PROGRAMA...
    local carpeta=$1; shift
    local pendientes=("$@") hechos=" " archivo dll c
    mkdir -p "$carpeta/platforms"
    while [ ${#pendientes[@]} -gt 0 ]; do
        archivo=${pendientes[0]}; pendientes=("${pendientes[@]:1}")
        for dll in $(dlls_de "$archivo"); do
            [[ "$hechos" == *" $dll "* ]] && continue
            hechos+="$dll "
            for c in "${carpetas_dll[@]}"; do
                if [ -f "$c/$dll" ]; then
                    cp -u "$c/$dll" "$carpeta/"
                    pendientes+=("$c/$dll")
                    break
                fi
            done
        done
    done
    cp -u "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" \
        "$carpeta/platforms/"
    # The plugins' own imports (the offscreen one draws with Qt's Gui).
    for dll in $(dlls_de "$qt/plugins/platforms/qoffscreen.dll") \
        $(dlls_de "$qt/plugins/platforms/qwindows.dll"); do
        for c in "${carpetas_dll[@]}"; do
            [ -f "$c/$dll" ] && { cp -u "$c/$dll" "$carpeta/"; break; }
        done
    done
}
desplegar "$salida/bin" "$salida/bin/cotelor.exe" "$salida/bin/cotelor-cli.exe"

# The test programs in one folder of their own, with what they need beside them.
pruebas="$salida/pruebas"
rm -rf "$pruebas"
mkdir -p "$pruebas"
mapfile -t programas < <(find "$salida" \( -path "$salida/bin" -o -path "$salida/pruebas" \
    -o -path "$salida/linux" -o -name CMakeFiles \) -prune -o -name '*.exe' -type f -print | sort)
[ ${#programas[@]} -gt 0 ] || falla "no se compiló ningún programa de pruebas"
cp "${programas[@]}" "$pruebas/"
desplegar "$pruebas" "$pruebas"/*.exe "$qt/plugins/platforms/qoffscreen.dll"
cp -r "$raiz/tests/fuzz/corpus" "$pruebas/corpus"

# A wine of its own, thrown away at the end, quiet; the offscreen platform (the
# windows one spins without a display). wine hands Windows programs no
# variable named QT_*: WINEQT_* ones arrive without their prefix. Dates are
# read in the locale wine starts in (the programs': day first, as in
# Argentina); bash itself may not have that locale, so only wine gets it.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/cotelor-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
simulador_pid=""
ser2net_pid=""
limpiar() {
    [ -n "$ser2net_pid" ] && kill "$ser2net_pid" 2>/dev/null
    [ -n "$simulador_pid" ] && kill "$simulador_pid" 2>/dev/null
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap limpiar EXIT
timeout 300 wineboot -i >/dev/null 2>&1 || falla "wine no pudo preparar su carpeta"

fallidas=()
resumen=()
correr() {  # correr NOMBRE PROGRAMA ARGUMENTOS...: under wine, bounded, its summary kept
    local nombre=$1; shift
    local registro="$pruebas/$nombre.txt" estado=0
    echo "-- $nombre"
    (cd "$pruebas" && LC_ALL=es_AR.UTF-8 timeout 600 wine "$@") >"$registro" 2>&1 || estado=$?
    # Qt Test writes to the debugger when its output is no console: to a file.
    if [ -f "$pruebas/$nombre.qt.txt" ]; then
        cat "$pruebas/$nombre.qt.txt" >>"$registro"
        rm -f "$pruebas/$nombre.qt.txt"
    fi
    local linea
    linea=$(grep -aE '^\[  (PASSED|FAILED)  \] [0-9]+ tests?[.,]|^Totals:' "$registro" |
        tr -d '\r' | paste -sd ' ' || true)
    resumen+=("$nombre: ${linea:-sin resumen} (salida $estado)")
    if [ "$estado" -ne 0 ]; then
        fallidas+=("$nombre")
        tail -n 40 "$registro" | tr -d '\r'
    fi
}

echo "== Pruebas bajo wine"
for programa in "$pruebas"/test_*.exe; do
    nombre=$(basename "$programa" .exe)
    correr "$nombre" "./$nombre.exe" --gtest_brief=1
done
[ -f "$pruebas/fuzz_intercambio_semillas.exe" ] &&
    correr fuzz_intercambio_semillas ./fuzz_intercambio_semillas.exe corpus
for programa in "$pruebas"/tst_*.exe; do
    nombre=$(basename "$programa" .exe)
    correr "$nombre" "./$nombre.exe" -o "$nombre.qt.txt,txt"
done

# The printer: the simulator on a pseudo-terminal, behind ser2net on loopback.
dispositivo_archivo="$pruebas/simulador.txt"
"$simulador" >"$dispositivo_archivo" 2>&1 &
simulador_pid=$!
for _ in $(seq 50); do [ -s "$dispositivo_archivo" ] && break; sleep 0.1; done
dispositivo=$(head -n 1 "$dispositivo_archivo")
[ -e "$dispositivo" ] || falla "el simulador no dio su dispositivo: $(cat "$dispositivo_archivo")"
puerto=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$pruebas/ser2net.yaml" <<YAML
connection: &impresora
  accepter: tcp,127.0.0.1,$puerto
  connector: serialdev,$dispositivo,9600n81,local
  options:
    kickolduser: true
YAML
ser2net -n -u -P "$pruebas/ser2net.pid" -c "$pruebas/ser2net.yaml" >"$pruebas/ser2net.txt" 2>&1 &
ser2net_pid=$!
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$puerto") 2>/dev/null && break
    sleep 0.1
done
direccion="tcp://127.0.0.1:$puerto"

echo "-- cotelor-cli.exe por TCP ($direccion), con registro"
registro_cli="$pruebas/cotelor-cli.txt"
bitacora="$pruebas/registro.jsonl"
rm -f "$bitacora"
estado=0
(cd "$salida/bin" && LC_ALL=es_AR.UTF-8 timeout 120 wine ./cotelor-cli.exe numeros 1 2 \
    --puerto "$direccion" --json --registro ../pruebas/registro.jsonl) >"$registro_cli" 2>&1 ||
    estado=$?
if [ "$estado" -eq 0 ] && grep -aq '"ok": *true' "$registro_cli" &&
    [ "$(grep -c '"result":"aceptado"' "$bitacora" 2>/dev/null)" = 1 ]; then
    resumen+=("cotelor-cli.exe por TCP: aceptado, una línea en el registro")
else
    fallidas+=("cotelor-cli.exe por TCP")
    resumen+=("cotelor-cli.exe por TCP: falló (salida $estado)")
    tr -d '\r' <"$registro_cli"
    [ -f "$bitacora" ] && cat "$bitacora"
fi
if [ -f "$pruebas/tst_ventana_red.exe" ]; then
    COTELOR_PRUEBA_IMPRESORA="$direccion" correr tst_ventana_red_ser2net ./tst_ventana_red.exe \
        -o "tst_ventana_red_ser2net.qt.txt,txt"
fi

echo "== Resumen de las pruebas bajo wine"
printf '  %s\n' "${resumen[@]}"
if [ ${#fallidas[@]} -gt 0 ]; then
    echo "Fallaron bajo wine: ${fallidas[*]}" >&2
    exit 1
fi
echo "Programas para Windows en $salida/bin"
