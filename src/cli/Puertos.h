#pragma once

#include "cli/Argumentos.h"
#include "cli/Comun.h"

namespace cotelor {

// cotelor-cli puertos [DISPOSITIVO...]: every serial port, or the ones named,
// and whether each can be used now. Nothing is written to any of them. With
// ports named, 1 when one of them cannot be used now.
int Puertos(Corrida& corrida, const Argumentos& a);

}  // namespace cotelor
