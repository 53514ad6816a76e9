#include "platform/ports/AbrirPuerto.h"

namespace cotelor {

void AbrirPuertoConAjustes(PuertoSerie& puerto, const std::string& ajustes) {
    try {
        puerto.Settings(ajustes);  // refused: the previous settings stay
    } catch (...) {
    }
    bool abierto = false;
    try {
        abierto = puerto.PortOpen();
    } catch (...) {
        abierto = false;  // an unreadable state counts as closed
    }
    if (abierto) {
        try {
            puerto.SetPortOpen(false);
        } catch (...) {
        }
    }
    try {
        puerto.SetPortOpen(true);
    } catch (...) {
    }
}

std::string DispositivoPorDefecto() {
    return COTELOR_PUERTO_POR_DEFECTO;
}

}  // namespace cotelor
