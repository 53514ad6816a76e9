#pragma once

#include <optional>
#include <string>

namespace cotelor {

enum class Paridad { Ninguna, Par, Impar, Marca, Espacio };
enum class BitsParada { Uno, UnoYMedio, Dos };

// Line settings as the settings text "baud,parity,data bits,stop bits" gives them.
struct Parametros {
    int baudios = 9600;
    Paridad paridad = Paridad::Ninguna;
    int bitsDatos = 8;
    BitsParada bitsParada = BitsParada::Uno;

    friend bool operator==(const Parametros&, const Parametros&) = default;
};

inline constexpr const char* kParametrosPorDefecto = "9600,n,8,1";

// Strict reading of "9600,n,8,1": exactly four fields separated by commas, blanks
// allowed around each field but not inside one, no leading zeros; baud one of 110, 300, 600, 1200,
// 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200 (the classic serial-control set); parity n,
// e, o, m or s in either case; data bits 5 to 8; stop bits 1, 1.5 or 2. Anything else gives
// nullopt.
std::optional<Parametros> LeerParametros(const std::string& texto);

// The settings text of `p`, as LeerParametros reads it back ("9600,n,8,1").
std::string TextoDeParametros(const Parametros& p);

}  // namespace cotelor
