#pragma once

#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

enum class Icono { Ninguno, Critico, Informacion };

// What the desktop gives the fiscal layers: modal boxes, a yield to the event
// loop, a monotonic clock in seconds, a pseudo-random fraction in [0, 1), and a
// wait for serial input measured on that same clock.
class Plataforma {
  public:
    virtual ~Plataforma() = default;
    virtual void MsgBox(const std::string& texto, const std::string& titulo, Icono icono) = 0;
    virtual void DoEvents() = 0;
    virtual double Reloj() = 0;
    virtual double Rnd() = 0;
    // Blocks in the event loop until the port has input waiting, its line hangs
    // up, or `segundos` of Reloj() have gone by. Never returns early without a
    // reason, so callers can loop on it without spinning as long as they stop on
    // input waiting or PuertoSerie::Colgado().
    virtual void EsperarEntrada(PuertoSerie& puerto, double segundos) = 0;
};

}  // namespace cotelor
