#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_intercambio (layout in fuzz_intercambio.cpp)."""
import pathlib

STX, ETX, DC2, NAK, FS = 2, 3, 0x12, 0x15, 0x1C
AQUI = pathlib.Path(__file__).resolve().parent / "corpus"


def suma(b):
    return b"%04X" % (sum(b) & 0xFFFF)


def trama(cuerpo):
    t = bytes([STX]) + cuerpo + bytes([ETX])
    return t + suma(t)


def respuesta(sec, cmd, impresora=b"0600", fiscal=b"0600"):
    return trama(bytes([sec, cmd, FS]) + impresora + bytes([FS]) + fiscal)


def entrada(cmd, sec_previa, campos, rafagas, hubo=False, reloj16=4):
    """rafagas: (gap in sixteenths, bytes, sellar)"""
    out = bytes([(1 if cmd == 0x3B else 0) | (2 if hubo else 0) | (reloj16 << 2), sec_previa - 32])
    for c in campos:
        out += bytes([len(c)]) + c
    for gap, b, sellar in rafagas:
        assert len(b) < 128
        out += bytes([gap, len(b) | (0x80 if sellar else 0)]) + b
    return out


SEC = 46  # the frame carries 47, as in the worked example
NUM = [b"1", b"5", b"T"]
ok = respuesta(SEC + 1, 0x3B)
semillas = {
    "limpia": entrada(0x3B, SEC, NUM, [(3, ok, False)]),
    "nak": entrada(0x3B, SEC, NUM, [(2, bytes([NAK]), False)]),
    "silencio": entrada(0x3B, SEC, NUM, []),
    "ocupado": entrada(0x3B, SEC, NUM, [(8, bytes([DC2]), False)] * 4 + [(8, ok, False)]),
    # DC2 every half second for twelve seconds inside the body, then between ETX
    # and the checksum: each stretches its stage's deadline past the first ten seconds.
    "ocupado_cuerpo": entrada(0x3B, SEC, NUM, [(1, ok[:4], False)] + [(8, bytes([DC2]), False)] * 24 +
                              [(8, ok[4:], False)]),
    "ocupado_checksum": entrada(0x3B, SEC, NUM, [(1, ok[:-4], False)] +
                                [(8, bytes([DC2]), False)] * 24 + [(8, ok[-4:], False)]),
    "basura_previa": entrada(0x3B, SEC, NUM, [(1, b"\x00\xff\r", False), (1, ok, False)]),
    "basura_junto": entrada(0x3B, SEC, NUM, [(1, b"\x00\xff\r" + ok, False)]),
    "checksum_malo": entrada(0x3B, SEC, NUM, [(1, ok[:-1] + b"0", False)]),
    "secuencia_mala": entrada(0x3B, SEC, NUM, [(1, respuesta(SEC + 2, 0x3B), False)]),
    "comando_malo": entrada(0x3B, SEC, NUM, [(1, respuesta(SEC + 1, 0x3C), False)]),
    "corto": entrada(0x3B, SEC, NUM, [(1, trama(bytes([SEC + 1])), False)]),
    "eco": entrada(0x3B, SEC, NUM,
                   [(0, trama(bytes([SEC + 1, 0x3B, FS]) + b"1" + bytes([FS]) + b"5" +
                              bytes([FS]) + b"T"), False)]),
    "byte_a_byte": entrada(0x3B, SEC, NUM, [(1, bytes([c]), False) for c in ok]),
    "sellada": entrada(0x3B, SEC, NUM, [(1, ok[:-4], True)]),
    "fechas_vuelta": entrada(0x3A, 127, [b"250101", b"251231", b"D"],
                             [(4, respuesta(32, 0x3A, b"C080", b"8000"), False)], hubo=True,
                             reloj16=8),
}

AQUI.mkdir(exist_ok=True)
for nombre, datos in semillas.items():
    (AQUI / nombre).write_bytes(datos)
