#pragma once

#include <optional>
#include <string>

#include "platform/interfaces/Parametros.h"
#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// What one open of a port with its settings came to: whether it opened and,
// when it did not, why (ResultadoApertura: reason, holder, Spanish text, the
// library's own words), whether the settings text was accepted and the line
// took it, and the settings in force.
struct Apertura : ResultadoApertura {
    // The port accepted the text (a refused one leaves the previous settings).
    bool ajustesAceptados = false;
    // Accepted, and the open line carries them as read back from it (a driver
    // may open and keep what it can do).
    bool ajustesTomados = false;
    // The settings in force on a line of the port's own, as read back; nullopt
    // for a network port or when the port does not know.
    std::optional<Parametros> enVigor;
};

// The one open of every front end (window, command line, connection check,
// search, Puerto dialog): applies the settings text once, closes the port if it
// was open, and opens it; another program's port is refused, never opened. A
// step that throws a std::exception does not stop the next ones: the fault
// becomes the value, its words in `detalle`. Anything else thrown reaches the
// caller.
Apertura AbrirPuerto(PuertoSerie& puerto, const std::string& ajustes);

// The platform's first serial port.
std::string DispositivoPorDefecto();

}  // namespace cotelor
