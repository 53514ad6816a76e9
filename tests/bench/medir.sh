#!/usr/bin/env bash
# Measures this machine's figures: the link benchmark (bench_cotelor), the
# window's time from start to first paint under the offscreen platform, the
# peak memory of cotelor and cotelor-cli, and cotelor-cli's waiting line on a
# terminal under a busy notice every millisecond.
# Usage: tests/bench/medir.sh [bench_cotelor options...]
#   COTELOR_BUILD_MEDIR  build folder, default <repo>/build-medir (Release)
set -euo pipefail

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${COTELOR_BUILD_MEDIR:-$raiz/build-medir}"

if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" -j2 bench_cotelor cotelor-cli cotelor-simulador >/dev/null
# The window is measured when its program builds.
# (grep reads the whole list: with pipefail, an early exit would fail ninja's write.)
if ninja -C "$build" -t targets all | grep '^cotelor:' >/dev/null; then
    ninja -C "$build" -j2 cotelor >/dev/null || echo "aviso: cotelor no se pudo construir" >&2
fi

echo "== Máquina"
echo "núcleos:     $(nproc)"
echo "procesador:  $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "memoria:     $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "núcleo SO:   $(uname -sr)"
compilador="$(grep -m1 '^CMAKE_CXX_COMPILER:' "$build/CMakeCache.txt" | cut -d= -f2)"
echo "compilador:  $("$compilador" --version | head -1) ($(grep -m1 '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | cut -d= -f2))"
echo "Qt:          $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
echo

echo "== Enlace (bench_cotelor)"
"$build/tests/bench/bench_cotelor" "$@"
echo

cli="$build/bin/cotelor-cli"
ventana="$build/bin/cotelor"
[[ -x "$ventana" ]] || ventana=""
python3 - "$cli" "$ventana" "$build/bin/cotelor-simulador" <<'PY'
import os, signal, socket, statistics, subprocess, sys, threading, time

cli, ventana, simulador = sys.argv[1], sys.argv[2], sys.argv[3]


def correr(args, env=None, hasta=None, plazo=30.0):
    """Runs a program; returns (seconds until the first stderr line containing
    `hasta`, or None; peak RSS in KiB)."""
    entorno = dict(os.environ, **(env or {}))
    inicio = time.clock_gettime(time.CLOCK_MONOTONIC)
    p = subprocess.Popen(args, env=entorno, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE if hasta else subprocess.DEVNULL, text=True)
    visto = None
    if hasta:
        for linea in p.stderr:
            if hasta in linea:
                # The line's stamp is Qt's monotonic clock in seconds ("%{time boot}").
                visto = float(linea.split()[0]) - inicio
                break
        p.stderr.close()
    if hasta or args[0] == ventana:
        time.sleep(0.5)  # let the window settle before its peak memory is read
        p.send_signal(signal.SIGTERM)
    try:
        _, _, uso = os.wait4(p.pid, 0)
    except ChildProcessError:
        return visto, None
    return visto, uso.ru_maxrss


offscreen = {"QT_QPA_PLATFORM": "offscreen", "LC_ALL": "C"}
if ventana:
    pinturas = []
    for _ in range(5):
        t, _ = correr([ventana, "--simulador"],
                      dict(offscreen, QT_LOGGING_RULES="qt.widgets.painting=true",
                           QT_MESSAGE_PATTERN="%{time boot} %{message}"), hasta="Flushing")
        if t is not None:
            pinturas.append(t * 1000)
    print("== Ventana (cotelor --simulador, QT_QPA_PLATFORM=offscreen)")
    if pinturas:
        print("  arranque -> primera pintura: mediana %.0f ms (mín %.0f, máx %.0f, %d corridas)"
              % (statistics.median(pinturas), min(pinturas), max(pinturas), len(pinturas)))
    else:
        print("  no se vio ninguna pintura")
    _, rss = correr([ventana, "--simulador"], offscreen)
    print("  memoria máxima (RSS), ventana abierta: %.1f MiB" % (rss / 1024))
else:
    print("== Ventana: cotelor no está construido todavía; se omite")

inicio = time.monotonic()
_, rss = correr([cli, "numeros", "1", "5", "--simulador"], {"LC_ALL": "C"})
print("== Línea de órdenes (cotelor-cli numeros 1 5 --simulador)")
print("  memoria máxima (RSS): %.1f MiB; duración %.0f ms" % (rss / 1024, (time.monotonic() - inicio) * 1000))


# A line that is not a printer: the simulator's flood and endless busy notices
# on a pseudo-terminal, and a peer on 127.0.0.1 that floods. --espera-maxima 3
# ends each run in seconds; the peak is the program's whole answer to the flood
# (the ports keep at most 64 KiB, the trace 4096 bytes per dump).
#
# A child's peak starts at the size of the process that spawned it (the kernel
# counts the memory it had before exec), and this Python is about as big as
# the program: GNU time, small, spawns it instead when it is there.
def rss_de_fuera(args):
    if not os.path.exists("/usr/bin/time"):
        return correr(args, {"LC_ALL": "C"})[1]
    import tempfile
    with tempfile.NamedTemporaryFile("r") as cifra:
        correr(["/usr/bin/time", "-f", "%M", "-o", cifra.name] + args, {"LC_ALL": "C"})
        return int(cifra.read().split()[-1])


def con_simulador(escenario, extra):
    sim = subprocess.Popen([simulador, "--escenario", escenario], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, text=True)
    try:
        dispositivo = sim.stdout.readline().strip()
        return rss_de_fuera([cli, "numeros", "1", "2", "--puerto", dispositivo] + extra)
    finally:
        sim.terminate()
        sim.wait(5)


def con_inundador_tcp(extra):
    escucha = socket.socket()
    escucha.bind(("127.0.0.1", 0))
    escucha.listen(1)
    escucha.settimeout(10)
    parar = threading.Event()

    def servir():
        try:
            cliente, _ = escucha.accept()
        except OSError:
            return
        cliente.settimeout(0.2)
        bloque = bytes(48 + i % 64 for i in range(4096))
        while not parar.is_set():
            try:
                cliente.send(bloque)
            except socket.timeout:
                continue
            except OSError:
                break
        cliente.close()

    hilo = threading.Thread(target=servir)
    hilo.start()
    try:
        return rss_de_fuera([cli, "numeros", "1", "2", "--puerto",
                             "tcp://127.0.0.1:%d" % escucha.getsockname()[1]] + extra)
    finally:
        parar.set()
        escucha.close()
        hilo.join(10)


print("== Línea que no es una impresora (cotelor-cli numeros 1 2 --espera-maxima 3)")
for traza in ([], ["--traza"]):
    extra = ["--espera-maxima", "3"] + traza
    nombre = " con --traza" if traza else ""
    filas = [("pedido normal (simulador en un pseudoterminal)", con_simulador("normal", traza)),
             ("pseudoterminal que inunda (inunda)", con_simulador("inunda", extra)),
             ("TCP que inunda (127.0.0.1)", con_inundador_tcp(extra)),
             ("DC2 cada medio segundo (ocupado-sin-fin)", con_simulador("ocupado-sin-fin", extra))]
    for texto, rss in filas:
        print("  %s%s: memoria máxima (RSS) %.1f MiB" % (texto, nombre, rss / 1024))
PY

echo
echo "== Línea de espera en una terminal de 80 columnas, un aviso de ocupada por milisegundo durante 6 s"
python3 "$raiz/tests/bench/espera_en_terminal.py" "$cli" 6
