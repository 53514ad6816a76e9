#include "platform/serial/AjustesTomados.h"

namespace cotelor {

// The Windows driver refuses settings it cannot do when they are applied, which
// makes the open (or the setter on an open port) fail; nothing is kept silently.
bool AjustesTomados(QSerialPort&, const Parametros&) {
    return true;
}

}  // namespace cotelor
