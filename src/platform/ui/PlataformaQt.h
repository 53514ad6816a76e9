#pragma once

#include <QElapsedTimer>
#include <random>

#include "Plataforma.h"

namespace cotelor {

// Desktop services on QtCore. MsgBox is left to the front end (a window shows a
// box, the command line writes to stderr).
class PlataformaQt : public Plataforma {
  public:
    PlataformaQt();

    void DoEvents() override;
    // Monotonic seconds since this object was made, times the clock scale.
    double Reloj() override;
    double Rnd() override;
    void EsperarEntrada(PuertoSerie& puerto, double segundos) override;

    // Factor by which Reloj() runs faster than real time: the value of the
    // environment variable COTELOR_ESCALA_RELOJ when it is a positive number,
    // otherwise 1. Lets integration tests go through a ten-second silence in a
    // tenth of a second.
    double Escala() const { return escala_; }

  private:
    double escala_;
    QElapsedTimer desde_;
    std::mt19937 azar_;
};

}  // namespace cotelor
