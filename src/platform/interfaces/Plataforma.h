#pragma once

#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

enum class Icono { Ninguno, Critico, Informacion };

// What the desktop gives the fiscal layers: modal boxes, a yield to the event
// loop, a monotonic clock, a pseudo-random fraction in [0, 1), and a wait for
// serial input measured on that same clock.
class Plataforma {
  public:
    virtual ~Plataforma() = default;
    // A modal box with an OK button only.
    virtual void MsgBox(const std::string& texto, const std::string& titulo, Icono icono) = 0;
    // Runs the events that are waiting, and returns.
    virtual void DoEvents() = 0;
    // A monotonic reading: the link's deadlines are readings of this clock
    // rounded to whole seconds. It never goes back.
    virtual Instante Reloj() = 0;
    virtual double Rnd() = 0;
    // Blocks in the event loop until the port has input waiting, its line hangs
    // up, or `limite` of Reloj() has gone by (none when it is not positive).
    // Never returns early without a reason, so callers can loop on it without
    // spinning as long as they stop on input waiting or PuertoSerie::Colgado().
    virtual void EsperarEntrada(PuertoSerie& puerto, Segundos limite) = 0;
};

}  // namespace cotelor
