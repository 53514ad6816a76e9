#pragma once

// What the link and the commands share without state: the control characters,
// the result convention, the reply table's type and the owner of the serial
// port. The texts they show are in pfMensajes.h.

#include <array>
#include <cstddef>
#include <string>

#include "fiscal/shared/pfMensajes.h"
#include "platform/interfaces/Plataforma.h"
#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

inline constexpr char STX = 2;
inline constexpr char ETX = 3;
inline constexpr char CR = 13;
inline constexpr char DC2 = 18;
inline constexpr char NAK = 21;
inline constexpr char FS = 28;
inline constexpr char NUL_ = 0;

// Results follow the old convention: true is -1 (all bits set), false is 0, and a
// receive stage may also answer 21 (the code of NAK).
inline constexpr short pfVerdadero = -1;
inline constexpr short pfFalso = 0;
inline constexpr short pfNak = 21;

// The owner of the serial port (the window, or the command line's stand-in).
class Formulario {
  public:
    virtual ~Formulario() = default;
    virtual PuertoSerie& prf_port() = 0;
};

// The 31 reply slots; an index outside 0..30 is a fault (std::out_of_range).
class TablaRespuesta {
  public:
    static constexpr int kSlots = 31;
    std::string& operator[](int indice);
    const std::string& operator[](int indice) const;

  private:
    std::array<std::string, kSlots> slots_{};
};

}  // namespace cotelor
