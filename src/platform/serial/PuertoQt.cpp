#include "platform/serial/PuertoQt.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>

#include "platform/desktop/EsperaEnBucle.h"
#include "platform/serial/AjustesTomados.h"

namespace cotelor {

namespace {

// The open line's handle: a descriptor on POSIX, a pointer on Windows.
template <class Mango>
qintptr Descriptor(Mango mango) {
    if constexpr (std::is_pointer_v<Mango>)
        return reinterpret_cast<qintptr>(mango);
    else
        return static_cast<qintptr>(mango);
}

QSerialPort::Parity ParidadQt(Paridad p) {
    switch (p) {
        case Paridad::Par:
            return QSerialPort::EvenParity;
        case Paridad::Impar:
            return QSerialPort::OddParity;
        case Paridad::Marca:
            return QSerialPort::MarkParity;
        case Paridad::Espacio:
            return QSerialPort::SpaceParity;
        case Paridad::Ninguna:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ParadaQt(BitsParada b) {
    switch (b) {
        case BitsParada::UnoYMedio:
            return QSerialPort::OneAndHalfStop;
        case BitsParada::Dos:
            return QSerialPort::TwoStop;
        case BitsParada::Uno:
            break;
    }
    return QSerialPort::OneStop;
}

// A failure of the line itself, after which nothing more can come; the others
// (a refused setting, a write that timed out) leave the line as it was.
bool LineaPerdida(QSerialPort::SerialPortError e) {
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError &&
           e != QSerialPort::UnsupportedOperationError && e != QSerialPort::NotOpenError;
}

// The one place where a device's state becomes a failed open: the reason (a
// state that says nothing is still a failure), its holder, the Spanish text, and
// the system's words apart.
ResultadoApertura Rehusada(const Tenencia& tenencia) {
    return ResultadoApertura::Fallido(
        {tenencia.estado == FalloApertura::Ninguno ? FalloApertura::Otro : tenencia.estado,
         tenencia.poseedor, TextoEstado(tenencia).toStdString(), tenencia.detalle.toStdString()});
}

}  // namespace

PuertoQt::PuertoQt(const std::string& dispositivo, LugaresSistema lugares)
    : dispositivo_(dispositivo), lugares_(std::move(lugares)) {
    puerto_.setPortName(QString::fromStdString(dispositivo));
    puerto_.setFlowControl(QSerialPort::NoFlowControl);
    puerto_.setReadBufferSize(kMaxEntradaEnEspera);
    Aplicar(ajustes_);
    QObject::connect(&puerto_, &QSerialPort::errorOccurred, &puerto_,
                     [this](QSerialPort::SerialPortError e) { AlOcurrirError(e); });
}

PuertoQt::~PuertoQt() {
    puerto_.disconnect();
    puerto_.close();
}

bool PuertoQt::Aplicar(const Parametros& p) {
    return puerto_.setBaudRate(p.baudios) && puerto_.setParity(ParidadQt(p.paridad)) &&
           puerto_.setDataBits(static_cast<QSerialPort::DataBits>(p.bitsDatos)) &&
           puerto_.setStopBits(ParadaQt(p.bitsParada));
}

bool PuertoQt::Settings(const std::string& texto) {
    const std::optional<Parametros> nuevos = LeerParametros(texto);
    if (!nuevos) return false;
#ifndef Q_OS_WIN
    // Only the Windows serial driver offers one and a half stop bits; elsewhere
    // QSerialPort would fail every later open.
    if (nuevos->bitsParada == BitsParada::UnoYMedio) return false;
#endif
    if (!puerto_.isOpen()) {
        // Only the open can tell whether the line takes them (SetPortOpen).
        Aplicar(*nuevos);
        pedidos_ = nuevos;
        return true;
    }
    if (!Aplicar(*nuevos) || !AjustesTomados(puerto_, *nuevos)) {
        Aplicar(ajustes_);
        return false;
    }
    ajustes_ = *nuevos;
    return true;
}

bool PuertoQt::LineaLleva(const Parametros& p) {
    CerrarSiHuboFallo();
    return puerto_.isOpen() && AjustesTomados(puerto_, p);
}

bool PuertoQt::PortOpen() const {
    return puerto_.isOpen();
}

void PuertoQt::OlvidarCorte() {
    colgado_ = false;
    guardados_.clear();
    leidos_ = 0;
}

ResultadoApertura PuertoQt::SetPortOpen(bool abrir) {
    if (!abrir) {
        puerto_.close();
        cerrarPendiente_ = false;
        OlvidarCorte();
        return {};
    }
    // A line that failed is opened afresh; what it left unread belongs to no
    // exchange of the new one.
    CerrarSiHuboFallo();
    if (puerto_.isOpen()) return ResultadoApertura::Abierto();
    OlvidarCorte();
    // A stable name (/dev/serial/by-id/...) is a link, looked up again at every
    // open so it follows the adapter to whatever device it got this time. The
    // device is opened, and locked, under its own name, as other programs see it;
    // a relative name is made absolute first, so that no form of it escapes the
    // check.
    const QString nombre = RutaAbsoluta(QString::fromStdString(dispositivo_));
    const QString real =
        QDir::isAbsolutePath(nombre) ? QFileInfo(nombre).canonicalFilePath() : QString();
    // The steps in order: looked at, opened with its settings, taken. A failure
    // at any of them goes through Rehusada and is handed back at once.
    //
    // Another program's port is never opened, let alone written. A dead
    // program's lock is removed here: Qt would take it for a live one until it
    // is old, and a lock Qt cannot read for a live one always.
    if (QDir::isAbsolutePath(nombre)) {
        if (const Tenencia tenencia = ExaminarDispositivo(nombre, lugares_, Huerfanos::Quitar);
            tenencia.estado != FalloApertura::Ninguno)
            return Rehusada(tenencia);
    }
    const QString abierta = real.isEmpty() ? nombre : real;
    if (!AbrirConAjustes(abierta)) return Rehusada(ClasificarFallo());
    // Qt holds the device by its lock file and an exclusive open; an flock makes
    // it held for the programs that look there.
    if (std::optional<PoseedorPuerto> otro;
        !TomarDispositivo(Descriptor(puerto_.handle()), abierta, &otro)) {
        puerto_.close();
        Tenencia tenencia;
        tenencia.estado = FalloApertura::EnUso;
        tenencia.poseedor = otro;
        return Rehusada(tenencia);
    }
    cerrarPendiente_ = false;
    // A pseudo-terminal hands over bytes written before the open; they belong to
    // nobody's exchange.
    puerto_.clear(QSerialPort::Input);
    return ResultadoApertura::Abierto();
}

bool PuertoQt::AbrirConAjustes(const QString& abierta) {
    puerto_.setPortName(abierta);
    bool abierto = puerto_.open(QIODevice::ReadWrite);
    if (pedidos_) {
        // Settings given while closed come into force only if the line takes them:
        // a driver may refuse them in the open, or open and silently keep what it
        // can do. Either way the previous ones stay, as with an unacceptable text,
        // and the port opens with them.
        const Parametros pedidos = *std::exchange(pedidos_, std::nullopt);
        if (abierto && AjustesTomados(puerto_, pedidos)) {
            ajustes_ = pedidos;
        } else {
            Aplicar(ajustes_);
            if (!abierto) {
                puerto_.clearError();
                abierto = puerto_.open(QIODevice::ReadWrite);
            }
        }
    }
    return abierto;
}

Tenencia PuertoQt::ClasificarFallo() {
    // The device looked free a moment ago; what Qt met is said in Spanish, Qt's
    // own words kept apart for the trace and the JSON.
    const QString palabras = puerto_.errorString();
    Tenencia tenencia;
    switch (puerto_.error()) {
        case QSerialPort::DeviceNotFoundError:
            tenencia.estado = FalloApertura::Ausente;
            break;
        case QSerialPort::PermissionError:
            // Qt's own lock file taken in between by another program: said by the
            // same rule as before the open, never in the library's words.
            if (const auto bloqueo = TenenciaPorCandado(
                    RutaAbsoluta(QString::fromStdString(dispositivo_)), lugares_)) {
                tenencia = *bloqueo;
            } else {
                tenencia.estado = FalloApertura::EnUso;
                tenencia.motivo = QStringLiteral(
                    "no se pudo crear su archivo de bloqueo; quizás otro programa lo tomó en "
                    "el mismo momento");
            }
            break;
        default:
            tenencia.estado = FalloApertura::Otro;
            break;
    }
    if (tenencia.detalle.isEmpty()) tenencia.detalle = palabras;
    puerto_.clearError();
    return tenencia;
}

void PuertoQt::AlOcurrirError(QSerialPort::SerialPortError error) {
    if (!LineaPerdida(error) || !puerto_.isOpen()) return;
    // After the other end goes away QSerialPort repeats ReadError on every pass
    // of the event loop until the port is closed. Closing here, inside its own
    // notifier, is not safe, so it is done on the next pass (or by whichever
    // operation comes first).
    if (!cerrarPendiente_) {
        cerrarPendiente_ = true;
        QTimer::singleShot(0, &puerto_, [this] { CerrarSiHuboFallo(); });
    }
}

void PuertoQt::CerrarSiHuboFallo() {
    if (!cerrarPendiente_) return;
    cerrarPendiente_ = false;
    // Closing drops what QSerialPort holds; a reply that was complete before the
    // line went must still be judged, so it is taken out first.
    const QByteArray resto = puerto_.readAll();
    guardados_.append(resto.constData(), static_cast<std::size_t>(resto.size()));
    puerto_.close();
    colgado_ = true;
}

int PuertoQt::InBufferCount() {
    CerrarSiHuboFallo();
    if (leidos_ < guardados_.size())
        return static_cast<int>(std::min<std::size_t>(guardados_.size() - leidos_, INT_MAX));
    if (!puerto_.isOpen()) return 0;
    return static_cast<int>(std::min<qint64>(puerto_.bytesAvailable(), INT_MAX));
}

std::string PuertoQt::Input() {
    CerrarSiHuboFallo();
    if (leidos_ < guardados_.size()) return std::string(1, guardados_[leidos_++]);
    char c = 0;
    if (!puerto_.isOpen() || puerto_.read(&c, 1) != 1) return {};
    return std::string(1, c);
}

bool PuertoQt::Output(const std::string& datos) {
    CerrarSiHuboFallo();
    if (!puerto_.isOpen()) return false;
    const auto n = static_cast<qint64>(datos.size());
    bool escrito = puerto_.write(datos.data(), n) == n;
    // Push the bytes to the driver now instead of on a later event-loop pass:
    // the printer's reply clock starts when the frame is on the line. Bounded by
    // the time the frame takes at the line rate, plus a second.
    const int limite = static_cast<int>(1000 + n * 11 * 1000 / std::max(ajustes_.baudios, 1));
    while (escrito && puerto_.isOpen() && puerto_.bytesToWrite() > 0) {
        if (!puerto_.waitForBytesWritten(limite)) break;
    }
    escrito = escrito && puerto_.isOpen() && puerto_.bytesToWrite() == 0;
    // What is left of a frame reported as failed must not reach the printer on a
    // later pass of the event loop: it could still print a report the user was
    // told had failed. Both our buffer and the driver's are emptied.
    if (!escrito && puerto_.isOpen()) puerto_.clear(QSerialPort::Output);
    return escrito;
}

void PuertoQt::EsperarEntrada(Segundos limite) {
    CerrarSiHuboFallo();
    // A closed port, or one whose line went before this wait, has nothing to wake
    // the loop: it waits the whole time. The line failing during the wait ends it.
    const bool abierto = puerto_.isOpen();
    EsperarEnBucle(
        std::chrono::ceil<std::chrono::milliseconds>(limite),
        [&] { return leidos_ < guardados_.size() || (abierto && puerto_.bytesAvailable() > 0); },
        [&](QEventLoop& bucle) {
            if (!abierto) return;
            QObject::connect(&puerto_, &QIODevice::readyRead, &bucle, &QEventLoop::quit);
            QObject::connect(&puerto_, &QSerialPort::errorOccurred, &bucle,
                             [&bucle](QSerialPort::SerialPortError e) {
                                 if (LineaPerdida(e)) bucle.quit();
                             });
        });
    CerrarSiHuboFallo();
}

}  // namespace cotelor
