#include "fiscal/shared/pfConstantes.h"

#include <stdexcept>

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

}  // namespace cotelor
