#include "platform/desktop/PlataformaQt.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace cotelor {

PlataformaQt::PlataformaQt(double escala)
    : escala_(std::isfinite(escala) && escala > 0 ? escala : 1.0), azar_(std::random_device{}()) {
    desde_.start();
}

void PlataformaQt::DoEvents() {
    QCoreApplication::processEvents();
}

Instante PlataformaQt::Reloj() {
    return EnSegundos(static_cast<double>(desde_.nsecsElapsed()) * 1e-9 * escala_);
}

double PlataformaQt::Rnd() {
    // The distribution may round up to its upper bound; the contract is [0, 1).
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(azar_);
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

void PlataformaQt::EsperarEntrada(PuertoSerie& puerto, Segundos limite) {
    if (!(limite.count() > 0)) return;
    // Rounded up to the microsecond and one more, so that when the port's wait
    // ends for lack of input the caller's deadline has really passed.
    const double micro = std::ceil(limite.count() * 1e6 / escala_) + 1;
    puerto.EsperarEntrada(Segundos(std::min(micro, 1e15) * 1e-6));
}

}  // namespace cotelor
