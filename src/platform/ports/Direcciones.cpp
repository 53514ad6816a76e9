#include "platform/ports/Direcciones.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/network/DireccionTcp.h"
#include "platform/network/PuertoTcp.h"
#include "platform/serial/PuertosDelSistema.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

std::string ValidarDireccion(const std::string& direccion) {
    if (direccion.empty()) return "Falta el dispositivo o la dirección del puerto";
    std::string error;
    if (EsDireccionTcp(direccion)) {
        if (!LeerDireccionTcp(direccion, &error)) return error;
        return {};
    }
    // A name and a port number, or a bracketed IPv6 address and a port.
    static const QRegularExpression red(
        QStringLiteral(R"(^([^/\\:\s]+|\[[0-9A-Fa-f:.]+\]):\d{1,5}$)"));
    if (red.match(QString::fromStdString(direccion)).hasMatch())
        return "«" + direccion +
               "» parece una dirección de red: escríbala con tcp:// adelante (tcp://" + direccion +
               ")";
    return {};
}

std::string RutaDelDispositivo(const std::string& direccion) {
    if (direccion.empty() || EsDireccionTcp(direccion)) return direccion;
    // Checked and opened under the same absolute path ("./ttyUSB0" is taken
    // from the current folder).
    return QFile::encodeName(RutaAbsoluta(QFile::decodeName(direccion.c_str()))).toStdString();
}

std::unique_ptr<PuertoSerie> CrearPuerto(const std::string& direccion, double escala) {
    if (const std::string error = ValidarDireccion(direccion); !error.empty())
        throw std::invalid_argument(error);
    if (EsDireccionTcp(direccion))
        return std::make_unique<PuertoTcp>(*LeerDireccionTcp(direccion), escala);
    return CrearPuertoSerie(RutaDelDispositivo(direccion));
}

}  // namespace cotelor
