#include "platform/network/PuertoTcp.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/desktop/EsperaEnBucle.h"
#include "platform/network/BusquedaNombre.h"

namespace cotelor {

namespace {

std::chrono::milliseconds Milisegundos(double segundos) {
    return std::chrono::milliseconds(
        static_cast<long long>(std::clamp(std::ceil(segundos * 1000.0), 0.0, double(INT_MAX))));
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

bool PuertoTcp::SetPortOpen(bool abrir) {
    if (!abrir) {
        socket_.abort();
        colgado_ = false;
        return true;
    }
    if (PortOpen()) return true;
    // A connection the server ended, or one still half made, is dropped with
    // whatever it left unread: it belongs to no exchange of ours.
    socket_.abort();
    colgado_ = false;

    // The name is looked up apart, so a name server that never answers keeps
    // neither this wait past its deadline nor the program past its end.
    const auto fin = std::chrono::steady_clock::now() + Milisegundos(kSegundosConexion / escala_);
    const auto resta = [&] {
        return std::chrono::ceil<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    };
    const ResultadoBusqueda busqueda = BuscarNombre(direccion_.equipo, resta());
    if (busqueda.estado != ResultadoBusqueda::Estado::Hallado) {
        FallaBusqueda(busqueda);
        return false;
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
        fallo_ = {};
        return true;
    }
    ClasificarFallo(socket_.state() != QAbstractSocket::UnconnectedState);
    socket_.abort();
    colgado_ = false;  // never made, so never hung up
    return false;
}

void PuertoTcp::FallaBusqueda(const ResultadoBusqueda& busqueda) {
    colgado_ = false;
    const std::string nombre = "\"" + direccion_.equipo + "\" de " + direccion_.Texto();
    // The resolver's own words (gai_strerror) go apart, for the trace and the JSON.
    fallo_ = {};
    fallo_.detalle = busqueda.detalle;
    if (busqueda.estado == ResultadoBusqueda::Estado::Desconocido) {
        fallo_.fallo = FalloApertura::EquipoDesconocido;
        fallo_.texto = "no se encontró el equipo " + nombre +
                       ": el servidor de nombres no lo conoce; revise cómo está escrito";
        return;
    }
    fallo_.fallo = FalloApertura::ConexionDemorada;
    char segundos[32];
    std::snprintf(segundos, sizeof segundos, "%g", kSegundosConexion);
    fallo_.texto = "no se pudo buscar el equipo " + nombre +
                   ": el servidor de nombres no "
                   "contestó en " +
                   segundos + " segundos";
}

void PuertoTcp::ClasificarFallo(bool demorada) {
    const std::string donde = direccion_.Texto();
    // Qt's words ("Connection refused") go apart, for the trace and the JSON.
    fallo_ = {};
    fallo_.detalle = socket_.errorString().toStdString();
    if (demorada) {
        fallo_.fallo = FalloApertura::ConexionDemorada;
        fallo_.detalle.clear();  // the socket was still trying: it has no words for it
        char segundos[32];
        std::snprintf(segundos, sizeof segundos, "%g", kSegundosConexion);
        fallo_.texto = "la conexión con " + donde + " no se completó en " + segundos +
                       " segundos: el equipo no contesta";
        return;
    }
    switch (socket_.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            fallo_.fallo = FalloApertura::ConexionRechazada;
            fallo_.texto = donde + " rechazó la conexión: nada escucha en ese puerto";
            break;
        case QAbstractSocket::HostNotFoundError:
            fallo_.fallo = FalloApertura::EquipoDesconocido;
            fallo_.texto = "no se encontró el equipo \"" + direccion_.equipo + "\" de " + donde +
                           ": el servidor de nombres no lo conoce; revise cómo está escrito";
            break;
        case QAbstractSocket::NetworkError:
            fallo_.fallo = FalloApertura::SinRuta;
            fallo_.texto = "no hay ruta de red hacia " + donde +
                           ": revise el cable, la red y la dirección del equipo";
            break;
        default:
            fallo_.fallo = FalloApertura::Otro;
            fallo_.texto = "no se pudo conectar con " + donde +
                           ": la red dio un error que no es rechazo, equipo desconocido ni "
                           "falta de ruta";
            break;
    }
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
