#include "platform/network/PuertoTcp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/desktop/EsperaEnBucle.h"
#include "platform/network/BusquedaNombre.h"

namespace cotelor {

namespace {

// The longest wait the event loop is given, whatever the scale: Qt counts its
// timers in int milliseconds.
constexpr Segundos kMaxEspera{INT_MAX / 1000.0};

// The connection's limit in words: "5 segundos".
std::string SegundosEnTexto(Segundos s) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%g", s.count());
    return std::string(texto) + " segundos";
}

}  // namespace

PuertoTcp::PuertoTcp(DireccionTcp direccion, double escala)
    : direccion_(std::move(direccion)), escala_(std::isfinite(escala) && escala > 0 ? escala : 1) {
    // Past this, Qt stops reading and TCP's own flow control holds the peer back.
    socket_.setReadBufferSize(kMaxEntradaEnEspera);
    // Our own closes (abort) say so too; SetPortOpen clears the mark after them.
    // Qt keeps what was read before the end, so a reply sent just before the
    // server closed is still there to take.
    QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_,
                     [this] { colgado_ = true; });
}

PuertoTcp::~PuertoTcp() {
    socket_.disconnect();
    socket_.abort();
}

bool PuertoTcp::Settings(const std::string& texto) {
    const std::optional<Parametros> nuevos = LeerParametros(texto);
    if (!nuevos) return false;
    ajustes_ = *nuevos;
    return true;
}

bool PuertoTcp::PortOpen() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

ResultadoApertura PuertoTcp::SetPortOpen(bool abrir) {
    if (!abrir) {
        socket_.abort();
        colgado_ = false;
        return {};
    }
    if (PortOpen()) return ResultadoApertura::Abierto();
    // A connection the server ended, or one still half made, is dropped with
    // whatever it left unread: it belongs to no exchange of ours.
    socket_.abort();
    colgado_ = false;

    // One deadline for the whole open, in seconds until the event loop needs
    // milliseconds. The name is looked up apart, so a name server that never
    // answers keeps neither this wait past its deadline nor the program past
    // its end.
    const auto fin =
        std::chrono::steady_clock::now() + std::min(kPlazoConexion / escala_, kMaxEspera);
    const auto resta = [&] {
        return std::chrono::ceil<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    };
    const ResultadoBusqueda busqueda = BuscarNombre(direccion_.equipo, resta());
    if (busqueda.estado != ResultadoBusqueda::Estado::Hallado) {
        colgado_ = false;
        return ResultadoApertura::Fallido(FallaBusqueda(busqueda));
    }
    for (const QHostAddress& destino : busqueda.direcciones) {
        if (resta().count() <= 0) break;
        socket_.abort();
        bool terminado = false;
        socket_.connectToHost(destino, direccion_.puerto);
        EsperarEnBucle(
            resta(),
            [&] {
                return terminado || socket_.state() == QAbstractSocket::ConnectedState ||
                       socket_.state() == QAbstractSocket::UnconnectedState;
            },
            [&](QEventLoop& bucle) {
                const auto listo = [&] {
                    terminado = true;
                    bucle.quit();
                };
                QObject::connect(&socket_, &QAbstractSocket::connected, &bucle, listo);
                QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &bucle, listo);
            });
        if (PortOpen()) break;
    }

    if (PortOpen()) {
        // Frames are small and every one waits for its answer: no coalescing.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return ResultadoApertura::Abierto();
    }
    MotivoApertura fallo = ClasificarFallo(socket_.state() != QAbstractSocket::UnconnectedState);
    socket_.abort();
    colgado_ = false;  // never made, so never hung up
    return ResultadoApertura::Fallido(std::move(fallo));
}

MotivoApertura PuertoTcp::FallaBusqueda(const ResultadoBusqueda& busqueda) const {
    const std::string nombre = "\"" + direccion_.equipo + "\" de " + direccion_.Texto();
    // The resolver's own words (gai_strerror) go apart, for the trace and the JSON.
    MotivoApertura fallo;
    fallo.detalle = busqueda.detalle;
    if (busqueda.estado == ResultadoBusqueda::Estado::Desconocido) {
        fallo.fallo = FalloApertura::EquipoDesconocido;
        fallo.texto = "no se encontró el equipo " + nombre +
                      ": el servidor de nombres no lo conoce; revise cómo está escrito";
        return fallo;
    }
    fallo.fallo = FalloApertura::ConexionDemorada;
    fallo.texto = "no se pudo buscar el equipo " + nombre +
                  ": el servidor de nombres no contestó en " + SegundosEnTexto(kPlazoConexion);
    return fallo;
}

MotivoApertura PuertoTcp::ClasificarFallo(bool demorada) const {
    const std::string donde = direccion_.Texto();
    // Qt's words ("Connection refused") go apart, for the trace and the JSON.
    MotivoApertura fallo;
    if (demorada) {
        // The socket was still trying: it has no words for it.
        fallo.fallo = FalloApertura::ConexionDemorada;
        fallo.texto = "la conexión con " + donde + " no se completó en " +
                      SegundosEnTexto(kPlazoConexion) + ": el equipo no contesta";
        return fallo;
    }
    fallo.detalle = socket_.errorString().toStdString();
    switch (socket_.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            fallo.fallo = FalloApertura::ConexionRechazada;
            fallo.texto = donde + " rechazó la conexión: nada escucha en ese puerto";
            break;
        case QAbstractSocket::HostNotFoundError:
            fallo.fallo = FalloApertura::EquipoDesconocido;
            fallo.texto = "no se encontró el equipo \"" + direccion_.equipo + "\" de " + donde +
                          ": el servidor de nombres no lo conoce; revise cómo está escrito";
            break;
        case QAbstractSocket::NetworkError:
            fallo.fallo = FalloApertura::SinRuta;
            fallo.texto = "no hay ruta de red hacia " + donde +
                          ": revise el cable, la red y la dirección del equipo";
            break;
        default:
            fallo.fallo = FalloApertura::Otro;
            fallo.texto = "no se pudo conectar con " + donde +
                          ": la red dio un error que no es rechazo, equipo desconocido ni "
                          "falta de ruta";
            break;
    }
    return fallo;
}

int PuertoTcp::InBufferCount() {
    // What the server sent before hanging up can still be taken.
    if (!socket_.isOpen()) return 0;
    return static_cast<int>(std::min<qint64>(socket_.bytesAvailable(), INT_MAX));
}

std::string PuertoTcp::Input() {
    char c = 0;
    if (!socket_.isOpen() || socket_.read(&c, 1) != 1) return {};
    return std::string(1, c);
}

bool PuertoTcp::Output(const std::string& datos) {
    if (!PortOpen()) return false;
    const auto n = static_cast<qint64>(datos.size());
    if (socket_.write(datos.data(), n) != n) return false;
    // Hand the bytes to the system now rather than on a later pass of the event
    // loop: the printer's reply clock starts when the frame has gone out.
    socket_.flush();
    EsperarEnBucle(
        std::chrono::seconds(1), [this] { return !PortOpen() || socket_.bytesToWrite() == 0; },
        [this](QEventLoop& bucle) {
            QObject::connect(&socket_, &QAbstractSocket::bytesWritten, &bucle, [this, &bucle] {
                if (socket_.bytesToWrite() == 0) bucle.quit();
            });
            QObject::connect(&socket_, &QAbstractSocket::disconnected, &bucle, &QEventLoop::quit);
        });
    return PortOpen() && socket_.bytesToWrite() == 0;
}

void PuertoTcp::EsperarEntrada(Segundos limite) {
    // A connection that is gone has nothing to wake the loop: it waits the whole
    // time, without a spin. Its going during the wait ends the wait.
    const bool conectado = PortOpen();
    EsperarEnBucle(
        std::chrono::ceil<std::chrono::milliseconds>(limite),
        [this] { return InBufferCount() > 0; },
        [this, conectado](QEventLoop& bucle) {
            if (!conectado) return;
            QObject::connect(&socket_, &QIODevice::readyRead, &bucle, &QEventLoop::quit);
            QObject::connect(&socket_, &QAbstractSocket::disconnected, &bucle, &QEventLoop::quit);
        });
}

}  // namespace cotelor
