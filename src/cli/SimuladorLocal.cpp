/*
 * Forwards SimuladorLocal's two calls to a sim::SimuladorEnHilo built with default options, held
 * behind Impl so the header needs no simulator types.
 */
#include "SimuladorLocal.h"

#include "SimuladorImpresora.h"

namespace cotelor {

struct SimuladorLocal::Impl {
    sim::SimuladorEnHilo simulador{sim::Opciones{}};
};

SimuladorLocal::SimuladorLocal() : impl_(std::make_unique<Impl>()) {}
SimuladorLocal::~SimuladorLocal() = default;

std::string SimuladorLocal::Iniciar() {
    return impl_->simulador.Iniciar();
}
std::string SimuladorLocal::Error() const {
    return impl_->simulador.Error();
}

}  // namespace cotelor
