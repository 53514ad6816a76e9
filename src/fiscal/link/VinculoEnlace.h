#pragma once

#include "pfConstantes.h"

namespace cotelor {

// Hands the link its owner of the serial port (pfFormulario) and its desktop
// services (pfPlataforma) for as long as this object lives, and takes both back
// when it goes, however the scope is left. With Reinicio::Si the link also
// starts from, and leaves, the state of a fresh program (sequence number,
// reply table, last frame), as a test or a soak run needs.
class VinculoEnlace {
  public:
    enum class Reinicio { No, Si };

    VinculoEnlace(Formulario& formulario, Plataforma& plataforma, Reinicio reinicio = Reinicio::No);
    ~VinculoEnlace();
    VinculoEnlace(const VinculoEnlace&) = delete;
    VinculoEnlace& operator=(const VinculoEnlace&) = delete;

  private:
    Reinicio reinicio_;
};

}  // namespace cotelor
