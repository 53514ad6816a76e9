#pragma once

#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// Applies the settings text and (re)opens the port, as the window does before
// every command. Every failure, a refused result or a thrown one, is passed
// over: the command that follows then fails in the link.
void AbrirPuertoConAjustes(PuertoSerie& puerto, const std::string& ajustes);

// The platform's first serial port.
std::string DispositivoPorDefecto();

}  // namespace cotelor
