#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cotelor {

// What one run of the command line writes to, and how fast its clock runs
// (1 in the program; tests pass more to get through a silence quickly).
struct EntornoCli {
    std::FILE* salida = stdout;
    std::FILE* errores = stderr;
    double escalaReloj = 1.0;
    // Folders of the workstation's saved port choice; empty: the usual ones
    // (beside the window's program, then the user's configuration folder).
    std::vector<std::string> carpetasEleccion{};
};

// The whole program after its application object: reads the arguments
// (without the program name), runs the request and returns the exit status.
// Needs a QCoreApplication: the link waits in nested event loops.
int Principal(const std::vector<std::string>& args, const EntornoCli& entorno = {});

}  // namespace cotelor
