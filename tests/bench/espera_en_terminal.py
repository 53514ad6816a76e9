#!/usr/bin/env python3
"""cotelor-cli's waiting line under a flood of busy notices: a printer of this
script's own on a pseudo-terminal answers the frame with one DC2 every
millisecond for SEGUNDOS, while the program's stderr is another pseudo-terminal
80 columns wide. Prints the bytes the terminal received, the widest rewrite and
the program's CPU (user + system over the run, from wait4).

Usage: espera_en_terminal.py COTELOR_CLI [SEGUNDOS]   (6 by default)
"""
import fcntl
import os
import struct
import subprocess
import sys
import termios
import threading
import time
import tty

cli = sys.argv[1]
segundos = float(sys.argv[2]) if len(sys.argv) > 2 else 6.0

impresora, impresora_esclavo = os.openpty()
tty.setraw(impresora_esclavo)
terminal, terminal_esclavo = os.openpty()
tty.setraw(terminal_esclavo)
fcntl.ioctl(terminal_esclavo, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

# --espera-maxima ends the request SEGUNDOS after its frame went out.
inicio = time.monotonic()
p = subprocess.Popen([cli, "numeros", "1", "2", "--puerto", os.ttyname(impresora_esclavo),
                      "--espera-maxima", "%g" % segundos],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=terminal_esclavo, env=dict(os.environ, LC_ALL="C"))
os.close(terminal_esclavo)

recibido = bytearray()


def leer_terminal():
    while True:
        try:
            bloque = os.read(terminal, 65536)
        except OSError:
            return
        if not bloque:
            return
        recibido.extend(bloque)


lector = threading.Thread(target=leer_terminal, daemon=True)
lector.start()

# The frame ends with ETX and four checksum characters.
trama = b""
limite = time.monotonic() + 10
while b"\x03" not in trama or len(trama) - trama.index(b"\x03") < 5:
    if time.monotonic() > limite:
        sys.exit("cotelor-cli no envió su trama")
    trama += os.read(impresora, 256)

# wait4, not poll(): the program's own CPU comes with its end.
avisos = 0
siguiente = time.monotonic()
fin = siguiente + segundos + 5
terminado = (0, 0, None)
while terminado[0] == 0 and time.monotonic() < fin:
    os.write(impresora, b"\x12")
    avisos += 1
    siguiente += 0.001
    espera = siguiente - time.monotonic()
    if espera > 0:
        time.sleep(espera)
    terminado = os.wait4(p.pid, os.WNOHANG)
_, estado, uso = terminado if terminado[0] else os.wait4(p.pid, 0)
duracion = time.monotonic() - inicio
time.sleep(0.2)
texto = bytes(recibido).decode("utf-8", "replace")
dibujos = [d for d in texto.split("\r\x1b[K") if d]
print("  avisos de ocupada enviados: %d en %.1f s (uno cada %.2f ms)"
      % (avisos, duracion, duracion * 1000 / max(avisos, 1)))
print("  salida del programa: %d" % (os.waitstatus_to_exitcode(estado)))
print("  la terminal recibió: %d bytes (%.1f KB) en %d reescrituras; la más ancha, %d columnas"
      % (len(recibido), len(recibido) / 1000, len(dibujos), max((len(d.split("\n")[0]) for d in dibujos), default=0)))
cpu = uso.ru_utime + uso.ru_stime
print("  CPU del programa: %.3f s en %.2f s = %.1f %% de un núcleo (usuario %.3f s, sistema %.3f s)"
      % (cpu, duracion, 100 * cpu / duracion, uso.ru_utime, uso.ru_stime))
