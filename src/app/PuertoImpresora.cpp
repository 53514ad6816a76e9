/*
 * Keeps the printer's port and its Formulario in step: each port that becomes current is set on
 * the Formulario before it replaces the old one. A port saved during a request waits in pendiente_
 * until TomarPendiente.
 */
#include "app/PuertoImpresora.h"

#include <stdexcept>

namespace cotelor {

PuertoImpresora::PuertoImpresora(Fabrica fabrica, std::unique_ptr<PuertoSerie> puerto,
                                 std::string direccion, OrigenPuerto origen, QString error)
    : fabrica_(std::move(fabrica)),
      puerto_(std::move(puerto)),
      direccion_(std::move(direccion)),
      origen_(origen),
      error_(std::move(error)) {
    if (puerto_) formulario_.FijarPuerto(*puerto_);
}

void PuertoImpresora::Usar(const DireccionPuerto& direccion, bool enCurso) {
    if (enCurso) {
        pendiente_ = direccion;
        return;
    }
    Cambiar(direccion);
}

void PuertoImpresora::TomarPendiente() {
    if (!pendiente_) return;
    const DireccionPuerto direccion = *pendiente_;
    pendiente_.reset();
    try {
        Cambiar(direccion);
    } catch (...) {
    }
}

void PuertoImpresora::Cambiar(const DireccionPuerto& direccion) {
    std::unique_ptr<PuertoSerie> nuevo = fabrica_ ? fabrica_(direccion) : nullptr;
    // Thrown before Liberar, so a port that cannot be made leaves the current one open and in
    // place.
    if (!nuevo) throw std::runtime_error("no se pudo crear el puerto " + direccion.Escrito());
    Liberar();
    formulario_.FijarPuerto(*nuevo);
    puerto_ = std::move(nuevo);
    direccion_ = direccion.Escrito();
    origen_ = OrigenPuerto::Guardado;
    error_.clear();
}

void PuertoImpresora::Liberar() {
    try {
        if (puerto_ && puerto_->PortOpen()) puerto_->SetPortOpen(false);
    } catch (...) {
    }
}

}  // namespace cotelor
