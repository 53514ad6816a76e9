#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/network/Resolucion.h"

namespace cotelor {

ResultadoBusqueda ResolverNombre(const std::string& equipo) {
    // Winsock counts its users: started once for the program, never stopped.
    static const bool iniciado = [] {
        WSADATA datos;
        return WSAStartup(MAKEWORD(2, 2), &datos) == 0;
    }();
    ResultadoBusqueda r;
    r.estado = ResultadoBusqueda::Estado::Desconocido;
    if (!iniciado) {
        r.detalle = "Winsock no se pudo iniciar";
        return r;
    }
    ADDRINFOA pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    ADDRINFOA* lista = nullptr;
    const int error = getaddrinfo(equipo.c_str(), nullptr, &pistas, &lista);
    if (error == 0) {
        for (const ADDRINFOA* a = lista; a != nullptr; a = a->ai_next) {
            const QHostAddress direccion(a->ai_addr);
            if (!direccion.isNull() && !r.direcciones.contains(direccion))
                r.direcciones.append(direccion);
        }
        freeaddrinfo(lista);
    } else {
        // The narrow text: a build with UNICODE defined makes gai_strerror wide.
        r.detalle = gai_strerrorA(error);
    }
    if (!r.direcciones.isEmpty()) r.estado = ResultadoBusqueda::Estado::Hallado;
    return r;
}

}  // namespace cotelor
