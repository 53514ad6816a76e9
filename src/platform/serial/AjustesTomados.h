#pragma once

#include <QSerialPort>

#include "platform/interfaces/Parametros.h"

namespace cotelor {

// Whether the open port's line really carries these data bits, parity and stop
// bits. A driver may accept settings it cannot do and silently keep only what it
// can (a pseudo-terminal always runs 8 bits without parity).
bool AjustesTomados(QSerialPort& puerto, const Parametros& p);

}  // namespace cotelor
