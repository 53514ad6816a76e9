/*
 * The simulator for platforms without pseudo-terminals: Iniciar() returns an empty path, which
 * callers read as failure, and Error() gives the fixed reason.
 */
#include "SimuladorLocal.h"

namespace cotelor {

struct SimuladorLocal::Impl {};

SimuladorLocal::SimuladorLocal() = default;
SimuladorLocal::~SimuladorLocal() = default;

std::string SimuladorLocal::Iniciar() {
    return {};
}
std::string SimuladorLocal::Error() const {
    return "el simulador necesita pseudoterminales POSIX, que esta plataforma no tiene";
}

}  // namespace cotelor
