#pragma once

#include <QHostAddress>
#include <QList>
#include <chrono>
#include <string>

namespace cotelor {

// The addresses of a host name, looked up on a thread of its own that nobody
// joins: a name server that never answers delays only this wait, never the end
// of the program (Qt's own lookups are joined when the program ends, and the
// system's resolver can take minutes to give up).
struct ResultadoBusqueda {
    enum class Estado { Hallado, Desconocido, SinRespuesta };
    Estado estado = Estado::SinRespuesta;
    QList<QHostAddress> direcciones;
    std::string detalle;  // the resolver's own words, when it gave some
};

// Waits in the event loop at most `limite`. A literal address is given back at
// once, without a lookup.
ResultadoBusqueda BuscarNombre(const std::string& equipo, std::chrono::milliseconds limite);

}  // namespace cotelor
