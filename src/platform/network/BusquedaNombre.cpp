#include "platform/network/BusquedaNombre.h"

#include <QEventLoop>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/desktop/EsperaEnBucle.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace cotelor {

namespace {

// Shared by the waiting side and the lookup thread, which may outlive it.
struct Compartido {
    std::mutex m;
    bool listo = false;
    ResultadoBusqueda resultado;
    QEventLoop* bucle = nullptr;  // set only while the waiting side is in its loop
};

void Buscar(const std::shared_ptr<Compartido>& compartido, const std::string& equipo) {
    addrinfo pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const int error = getaddrinfo(equipo.c_str(), nullptr, &pistas, &lista);
    ResultadoBusqueda r;
    if (error == 0) {
        for (const addrinfo* a = lista; a != nullptr; a = a->ai_next) {
            const QHostAddress direccion(a->ai_addr);
            if (!direccion.isNull() && !r.direcciones.contains(direccion))
                r.direcciones.append(direccion);
        }
        freeaddrinfo(lista);
    } else {
        r.detalle = gai_strerror(error);
    }
    r.estado = r.direcciones.isEmpty() ? ResultadoBusqueda::Estado::Desconocido
                                       : ResultadoBusqueda::Estado::Hallado;
    const std::lock_guard<std::mutex> llave(compartido->m);
    compartido->resultado = std::move(r);
    compartido->listo = true;
    // Posted under the lock, so the loop is alive when the event is queued; a
    // loop gone by the time it is delivered drops it with itself.
    if (compartido->bucle != nullptr)
        QMetaObject::invokeMethod(compartido->bucle, &QEventLoop::quit, Qt::QueuedConnection);
}

}  // namespace

ResultadoBusqueda BuscarNombre(const std::string& equipo, std::chrono::milliseconds limite) {
    const QHostAddress literal(QString::fromStdString(equipo));
    if (!literal.isNull()) return {ResultadoBusqueda::Estado::Hallado, {literal}, {}};

    auto compartido = std::make_shared<Compartido>();
    std::thread(Buscar, compartido, equipo).detach();
    EsperarEnBucle(
        limite,
        [&] {
            const std::lock_guard<std::mutex> llave(compartido->m);
            return compartido->listo;
        },
        [&](QEventLoop& bucle) {
            const std::lock_guard<std::mutex> llave(compartido->m);
            compartido->bucle = &bucle;
            if (compartido->listo)
                QMetaObject::invokeMethod(&bucle, &QEventLoop::quit, Qt::QueuedConnection);
        });
    const std::lock_guard<std::mutex> llave(compartido->m);
    compartido->bucle = nullptr;
    if (!compartido->listo) return {};
    return compartido->resultado;
}

}  // namespace cotelor
