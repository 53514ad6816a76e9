#include "fiscal/shared/pfConstantes.h"

#include <cmath>
#include <stdexcept>
#include <thread>

namespace cotelor {

static void ComprobarIndice(int indice) {
    if (indice < 0 || indice >= TablaRespuesta::kSlots)
        throw std::out_of_range("índice de pfRespuesta fuera de 0 a 30: " + std::to_string(indice));
}

std::string& TablaRespuesta::operator[](int indice) {
    ComprobarIndice(indice);
    return slots_[static_cast<std::size_t>(indice)];
}

const std::string& TablaRespuesta::operator[](int indice) const {
    ComprobarIndice(indice);
    return slots_[static_cast<std::size_t>(indice)];
}

// Its line counts as hung up, so the link never comes here; whoever does waits
// the time out, as on any line that hung up, and does not spin.
void Formulario::PuertoAusente::EsperarEntrada(Segundos limite) {
    if (limite.count() > 0 && std::isfinite(limite.count())) std::this_thread::sleep_for(limite);
}

}  // namespace cotelor
