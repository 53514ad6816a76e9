#pragma once

#include <QJsonObject>

#include "cli/Argumentos.h"
#include "cli/Comun.h"
#include "fiscal/commands/pfSondeo.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

// cotelor-cli probar: the connection check on the request's port (the same
// holder rule and settings as a request); 0 only when the printer answers.
int Probar(Corrida& corrida, const Argumentos& a);

// cotelor-cli buscar [DISPOSITIVO...]: the check on each port (every one the
// system lists, by default) at each speed, skipping ports held by another
// program; 0 when the printer answered somewhere.
int Buscar(Corrida& corrida, const Argumentos& a);

// One check of one port with one settings text (ProbarPuerto), said on the
// console; the JSON of the try (port, settings, verdict, and why it did not
// open).
ResultadoSondeo ProbarEn(const Corrida& corrida, const DireccionPuerto& direccion,
                         const std::string& ajustes, const Argumentos& a, QJsonObject& intento);

}  // namespace cotelor
