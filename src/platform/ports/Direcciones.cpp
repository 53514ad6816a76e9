#include "platform/ports/Direcciones.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/network/PuertoTcp.h"
#include "platform/serial/PuertosDelSistema.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

namespace {

// Checked and opened under the same absolute path ("./ttyUSB0" is taken from
// the current folder).
std::string RutaDelDispositivo(const std::string& texto) {
    if (texto.empty() || EsDireccionTcp(texto)) return texto;
    return QFile::encodeName(RutaAbsoluta(QFile::decodeName(texto.c_str()))).toStdString();
}

}  // namespace

const DireccionPuerto& LecturaDireccion::operator*() const {
    if (!direccion) throw std::invalid_argument(error);
    return *direccion;
}

LecturaDireccion LeerDireccion(const std::string& texto) {
    LecturaDireccion l;
    l.nombre = RutaDelDispositivo(texto);
    if (texto.empty()) {
        l.error = "Falta el dispositivo o la dirección del puerto";
        return l;
    }
    DireccionPuerto d;
    d.escrito_ = texto;
    d.texto_ = l.nombre;
    if (EsDireccionTcp(texto)) {
        d.red_ = LeerDireccionTcp(texto, &l.error);
        if (!d.red_) return l;
        l.direccion = std::move(d);
        return l;
    }
    // A name and a port number, or a bracketed IPv6 address and a port.
    static const QRegularExpression red(
        QStringLiteral(R"(^([^/\\:\s]+|\[[0-9A-Fa-f:.]+\]):\d{1,5}$)"));
    // For example "impresora:9100" or "[::1]:9100" matches and is refused, while "/dev/ttyUSB0" (a
    // slash) and "COM3" (no colon and port) do not.
    if (red.match(QString::fromStdString(texto)).hasMatch()) {
        l.error = "«" + texto +
                  "» parece una dirección de red: escríbala con tcp:// adelante (tcp://" + texto +
                  ")";
        return l;
    }
    l.direccion = std::move(d);
    return l;
}

std::unique_ptr<PuertoSerie> CrearPuerto(const DireccionPuerto& direccion, double escala) {
    if (const std::optional<DireccionTcp>& red = direccion.Red())
        return std::make_unique<PuertoTcp>(*red, escala);
    return CrearPuertoSerie(direccion.Texto());
}

}  // namespace cotelor
