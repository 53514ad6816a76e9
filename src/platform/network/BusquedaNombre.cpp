#include "platform/network/BusquedaNombre.h"

#include <QEventLoop>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/desktop/EsperaEnBucle.h"
#include "platform/network/Resolucion.h"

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
    ResultadoBusqueda r = ResolverNombre(equipo);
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
