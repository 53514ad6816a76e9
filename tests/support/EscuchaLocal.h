#pragma once

// A listening TCP socket on 127.0.0.1 at a port the system picks, in plain
// POSIX (some tests keep Qt out of their process).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace cotelor::prueba {

// The socket, listening with a queue of `cola`, or -1; `puerto` gets its port.
inline int EscucharEnLoopback(int cola, std::uint16_t& puerto) {
    const int escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof direccion;
    if (escucha < 0 || ::bind(escucha, reinterpret_cast<sockaddr*>(&direccion), largo) != 0 ||
        ::listen(escucha, cola) != 0 ||
        ::getsockname(escucha, reinterpret_cast<sockaddr*>(&direccion), &largo) != 0) {
        if (escucha >= 0) ::close(escucha);
        return -1;
    }
    puerto = ntohs(direccion.sin_port);
    return escucha;
}

}  // namespace cotelor::prueba
