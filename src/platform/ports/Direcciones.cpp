#include "Direcciones.h"

#include <stdexcept>

#include "DireccionTcp.h"
#include "PuertoQt.h"
#include "PuertoTcp.h"

namespace cotelor {

std::string ValidarDireccion(const std::string& direccion) {
    if (direccion.empty()) return "falta el dispositivo o la dirección del puerto";
    std::string error;
    if (EsDireccionTcp(direccion) && !LeerDireccionTcp(direccion, &error)) return error;
    return {};
}

std::unique_ptr<PuertoSerie> CrearPuerto(const std::string& direccion, double escala) {
    if (const std::string error = ValidarDireccion(direccion); !error.empty())
        throw std::invalid_argument(error);
    if (EsDireccionTcp(direccion))
        return std::make_unique<PuertoTcp>(*LeerDireccionTcp(direccion), escala);
    return std::make_unique<PuertoQt>(direccion);
}

}  // namespace cotelor
