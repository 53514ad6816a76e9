#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// A serial port the system offers, as its driver describes it.
struct PuertoDelSistema {
    QString ruta;  // "/dev/ttyUSB0", "COM3"
    QString descripcion;
    QString fabricante;
    QString numeroSerie;
    std::optional<quint16> idFabricante;
    std::optional<quint16> idProducto;
};

// The serial ports of this build: on QSerialPort, or, in a build made without a
// serial backend (COTELOR_PUERTO_SERIE off), none, and a port that says so.
std::vector<PuertoDelSistema> PuertosDelSistema();
std::unique_ptr<PuertoSerie> CrearPuertoSerie(const std::string& dispositivo);

}  // namespace cotelor
