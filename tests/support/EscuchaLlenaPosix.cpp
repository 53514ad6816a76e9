#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/EscuchaLocal.h"
#include "support/PeerTcp.h"

namespace cotelor::prueba {

EscuchaLlena::EscuchaLlena() {
    // A queue of one: the filler connection takes it, and the system drops the
    // opening packets of any other.
    std::uint16_t puerto = 0;
    escucha_ = EscucharEnLoopback(0, puerto);
    if (escucha_ < 0) return;
    puerto_ = puerto;
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    direccion.sin_port = htons(puerto);
    relleno_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (relleno_ >= 0 &&
        ::connect(relleno_, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) != 0) {
        ::close(relleno_);
        relleno_ = -1;
    }
}

EscuchaLlena::~EscuchaLlena() {
    if (relleno_ >= 0) ::close(relleno_);
    if (escucha_ >= 0) ::close(escucha_);
}

std::string EscuchaLlena::Direccion() const {
    return "tcp://127.0.0.1:" + std::to_string(puerto_);
}

}  // namespace cotelor::prueba
