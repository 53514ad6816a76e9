#pragma once

#include <QElapsedTimer>
#include <random>

#include "platform/interfaces/Plataforma.h"

namespace cotelor {

// Desktop services on QtCore. MsgBox is left to the front end (a window shows a
// box, the command line writes to stderr).
class PlataformaQt : public Plataforma {
  public:
    // `escala`: how many times faster than real time Reloj() runs (1 in the
    // programs). Tests pass more, so a ten-second silence takes a tenth of a
    // second; a value that is not a positive number counts as 1.
    explicit PlataformaQt(double escala = 1.0);

    void DoEvents() override;
    // Monotonic seconds since this object was made, times the clock scale.
    Instante Reloj() override;
    double Rnd() override;
    void EsperarEntrada(PuertoSerie& puerto, Segundos limite) override;

    double Escala() const { return escala_; }

  private:
    double escala_;
    QElapsedTimer desde_;
    std::mt19937 azar_;
};

}  // namespace cotelor
