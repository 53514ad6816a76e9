/*
 * Points pfFormulario and pfPlataforma at the given objects for this object's lifetime and nulls
 * them on destruction; Reinicio::Si also calls PFReiniciarEstado at both ends.
 */
#include "VinculoEnlace.h"

#include "pfComunicacion.h"

namespace cotelor {

VinculoEnlace::VinculoEnlace(Formulario& formulario, Plataforma& plataforma, Reinicio reinicio)
    : reinicio_(reinicio) {
    if (reinicio_ == Reinicio::Si) PFReiniciarEstado();
    pfFormulario = &formulario;
    pfPlataforma = &plataforma;
}

VinculoEnlace::~VinculoEnlace() {
    pfFormulario = nullptr;
    pfPlataforma = nullptr;
    if (reinicio_ == Reinicio::Si) PFReiniciarEstado();
}

}  // namespace cotelor
