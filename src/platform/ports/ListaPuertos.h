#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "platform/ports/Direcciones.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

// A serial port of the system, and what an open of it would meet now.
struct InfoPuerto : Tenencia {
    QString ruta;         // the system's path, "/dev/ttyUSB0"
    QString rutaEstable;  // "/dev/serial/by-id/...", when there is one
    QString descripcion;
    QString fabricante;
    QString numeroSerie;
    std::optional<quint16> idFabricante;
    std::optional<quint16> idProducto;
};

// Every serial port the system knows, each examined as ExaminarPuerto does.
// `lugares`: where holders and the system's consoles are looked for (tests).
std::vector<InfoPuerto> ListarPuertos(const LugaresSistema& lugares = {});

// One device, by its address as read (its system path, any other name of it
// such as a stable by-id link, or its short name "ttyS0", made absolute once),
// examined as an open would meet it now. `ruta` is the address's Texto().
InfoPuerto ExaminarPuerto(const DireccionPuerto& direccion, const LugaresSistema& lugares = {});
// A name as read, also one refused as an address ("equipo:4001" looks like a
// network address without tcp://): as a device's name it is looked at all the
// same, by the name it was read to (LecturaDireccion::nombre).
InfoPuerto ExaminarPuerto(const LecturaDireccion& leida, const LugaresSistema& lugares = {});

// The stable names under `carpeta` (the links of /dev/serial/by-id), keyed by
// the device each one points at.
std::map<QString, QString> RutasEstables(
    const QString& carpeta = QStringLiteral("/dev/serial/by-id"));

}  // namespace cotelor
