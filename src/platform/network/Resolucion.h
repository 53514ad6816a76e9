#pragma once

#include <string>

#include "platform/network/BusquedaNombre.h"

namespace cotelor {

// The system's resolver, blocking: every address of `equipo` for a TCP
// connection, or its own words on why there is none. Hallado or Desconocido.
ResultadoBusqueda ResolverNombre(const std::string& equipo);

}  // namespace cotelor
