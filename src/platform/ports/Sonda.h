#pragma once

#include <QString>

#include "ListaPuertos.h"

namespace cotelor {

// What one quick open of a device says, made where the system's calls differ.
struct ResultadoSonda {
    EstadoPuerto estado = EstadoPuerto::Libre;
    QString grupo;    // the device's group, where the system has one
    QString detalle;  // the system's text of a failure
};

// Opens the device without taking it as a terminal and closes it at once;
// nothing is written and no line setting is changed.
ResultadoSonda Sondear(const QString& ruta);

}  // namespace cotelor
