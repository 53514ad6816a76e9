#pragma once

// The one way time is counted, from the front end's limits down to the byte
// reader: lengths of time in Segundos, moments (and so deadlines) as Instante
// on the platform's clock. Milliseconds appear only where a system or library
// call takes them, converted there.

#include <chrono>
#include <ratio>

namespace cotelor {

// The one unit of every wait: seconds, with a fraction.
using Segundos = std::chrono::duration<double>;

// The platform's monotonic clock (Plataforma::Reloj), as a type: a reading of
// it cannot be mixed up with a length of time.
struct RelojPlataforma {
    using rep = double;
    using period = std::ratio<1>;
    using duration = Segundos;
    using time_point = std::chrono::time_point<RelojPlataforma, Segundos>;
    static constexpr bool is_steady = true;
};

// A reading of the platform's clock, or a deadline on it.
using Instante = RelojPlataforma::time_point;

// A moment given as seconds since the clock's fixed start (tests, fakes).
constexpr Instante EnSegundos(double segundos) {
    return Instante(Segundos(segundos));
}

// The moment as seconds since the clock's fixed start.
constexpr double SegundosDe(Instante instante) {
    return instante.time_since_epoch().count();
}

}  // namespace cotelor
