/*
 * Resolves a host name with the system's getaddrinfo for stream sockets of any address family,
 * turning each result into a QHostAddress.
 */
#include <netdb.h>
#include <sys/socket.h>

#include "platform/network/Resolucion.h"

namespace cotelor {

ResultadoBusqueda ResolverNombre(const std::string& equipo) {
    addrinfo pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const int error = getaddrinfo(equipo.c_str(), nullptr, &pistas, &lista);
    ResultadoBusqueda r;
    if (error == 0) {
        for (const addrinfo* a = lista; a != nullptr; a = a->ai_next) {
            const QHostAddress direccion(a->ai_addr);
            // An address listed more than once is kept once, in the resolver's order.
            if (!direccion.isNull() && !r.direcciones.contains(direccion))
                r.direcciones.append(direccion);
        }
        freeaddrinfo(lista);
    } else {
        r.detalle = gai_strerror(error);
    }
    // A success with no usable address also counts as Desconocido.
    r.estado = r.direcciones.isEmpty() ? ResultadoBusqueda::Estado::Desconocido
                                       : ResultadoBusqueda::Estado::Hallado;
    return r;
}

}  // namespace cotelor
