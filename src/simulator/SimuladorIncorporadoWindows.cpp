#include "simulator/SimuladorIncorporado.h"

namespace cotelor {

// Platforms without POSIX pseudo-terminals have no built-in simulator.
struct SimuladorIncorporado::Impl {};

SimuladorIncorporado::SimuladorIncorporado() = default;
SimuladorIncorporado::~SimuladorIncorporado() = default;

std::string SimuladorIncorporado::Iniciar() {
    return {};
}
std::string SimuladorIncorporado::Error() const {
    return "este sistema no tiene pseudoterminales para el simulador";
}

}  // namespace cotelor
