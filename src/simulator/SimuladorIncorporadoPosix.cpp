/*
 * Provides the front ends' built-in simulator on POSIX by handing Iniciar and Error straight to a
 * SimuladorEnHilo with default Opciones, held in Impl.
 */
#include "simulator/SimuladorIncorporado.h"

#include "simulator/SimuladorImpresora.h"

namespace cotelor {

struct SimuladorIncorporado::Impl {
    sim::SimuladorEnHilo simulador;
};

SimuladorIncorporado::SimuladorIncorporado() : impl_(std::make_unique<Impl>()) {}
SimuladorIncorporado::~SimuladorIncorporado() = default;

std::string SimuladorIncorporado::Iniciar() {
    return impl_->simulador.Iniciar();
}
std::string SimuladorIncorporado::Error() const {
    return impl_->simulador.Error();
}

}  // namespace cotelor
