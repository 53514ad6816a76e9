#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/interfaces/PuertoSerie.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

// What one run of the command line writes to, how fast its clock runs (1 in
// the program; tests pass more to get through a silence quickly), and which
// day is today for --mes-anterior (empty in the program: the computer's
// calendar; tests name a day).
struct EntornoCli {
    std::FILE* salida = stdout;
    std::FILE* errores = stderr;
    double escalaReloj = 1.0;
    // Folders of the workstation's saved port choice; empty: the usual ones
    // (beside the window's program, then the user's configuration folder).
    std::vector<std::string> carpetasEleccion{};
    std::optional<std::chrono::year_month_day> hoy{};
    // Makes the port for an address; empty: CrearPuerto (tests give a recording one).
    std::function<std::unique_ptr<PuertoSerie>(const DireccionPuerto&)> crearPuerto{};
};

// The whole program after its application object: reads the arguments
// (without the program name), runs the request and returns the exit status.
// Needs a QCoreApplication: the link waits in nested event loops.
int Principal(const std::vector<std::string>& args, const EntornoCli& entorno = {});

}  // namespace cotelor
