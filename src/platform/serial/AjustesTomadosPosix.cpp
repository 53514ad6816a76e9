#include <termios.h>

#include "platform/serial/AjustesTomados.h"

namespace cotelor {

// Read back from the terminal settings. The baud rate is left to QSerialPort,
// which sets rates outside the classic termios table by other means.
bool AjustesTomados(QSerialPort& puerto, const Parametros& p) {
    termios t{};
    if (tcgetattr(static_cast<int>(puerto.handle()), &t) != 0) return false;

    constexpr tcflag_t kTamanos[] = {CS5, CS6, CS7, CS8};
    if (p.bitsDatos < 5 || p.bitsDatos > 8 || (t.c_cflag & CSIZE) != kTamanos[p.bitsDatos - 5])
        return false;
    if (p.bitsParada == BitsParada::UnoYMedio ||
        ((t.c_cflag & CSTOPB) != 0) != (p.bitsParada == BitsParada::Dos))
        return false;

    const bool conParidad = (t.c_cflag & PARENB) != 0;
    const bool impar = (t.c_cflag & PARODD) != 0;
#ifdef CMSPAR
    const bool fija = (t.c_cflag & CMSPAR) != 0;  // mark or space
#else
    const bool fija = false;
#endif
    switch (p.paridad) {
        case Paridad::Ninguna:
            return !conParidad;
        case Paridad::Par:
            return conParidad && !impar && !fija;
        case Paridad::Impar:
            return conParidad && impar && !fija;
        case Paridad::Marca:
            return conParidad && impar && fija;
        case Paridad::Espacio:
            return conParidad && !impar && fija;
    }
    return false;
}

}  // namespace cotelor
