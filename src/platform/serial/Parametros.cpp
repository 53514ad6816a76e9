/*
 * Reads a settings text such as "9600,n,8,1" into Parametros. The text is cut at each comma,
 * exactly four fields must result, and each field is read by its own helper. Any field that fails
 * makes the whole text rejected with nullopt, so a caller never gets a half-read value.
 */
#include "Parametros.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace cotelor {

namespace {

constexpr std::array kBaudios{110,  300,   600,   1200,  2400,  4800,
                              9600, 14400, 19200, 38400, 57600, 115200};

// Starts with one empty part, so "" gives one empty field and "9600,,8,1" gives an empty second
// field; a stray or trailing comma changes the count or leaves an empty field that its reader then
// rejects.
std::vector<std::string> Partir(const std::string& texto) {
    std::vector<std::string> partes(1);
    for (char c : texto) {
        if (c == ',')
            partes.emplace_back();
        else
            partes.back() += c;
    }
    return partes;
}

// Digits only: no sign, no blanks, no leading zero, at most six digits.
std::optional<int> Entero(const std::string& texto) {
    // The six-digit cap keeps valor at or below 999999, far from int overflow; "09600" is refused
    // for its leading zero.
    if (texto.empty() || texto.size() > 6 || (texto[0] == '0' && texto.size() > 1))
        return std::nullopt;
    int valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        valor = valor * 10 + (c - '0');
    }
    return valor;
}

std::optional<Paridad> LeerParidad(const std::string& texto) {
    if (texto.size() != 1) return std::nullopt;
    // The letter is read without regard to case, so "N" and "n" both give Ninguna.
    switch (std::tolower(static_cast<unsigned char>(texto[0]))) {
        case 'n':
            return Paridad::Ninguna;
        case 'e':
            return Paridad::Par;
        case 'o':
            return Paridad::Impar;
        case 'm':
            return Paridad::Marca;
        case 's':
            return Paridad::Espacio;
        default:
            return std::nullopt;
    }
}

std::optional<BitsParada> LeerBitsParada(const std::string& texto) {
    if (texto == "1") return BitsParada::Uno;
    if (texto == "1.5") return BitsParada::UnoYMedio;
    if (texto == "2") return BitsParada::Dos;
    return std::nullopt;
}

}  // namespace

std::optional<Parametros> LeerParametros(const std::string& texto) {
    const std::vector<std::string> partes = Partir(texto);
    // "9600,n,8" has three fields and is refused here before any field is read.
    if (partes.size() != 4) return std::nullopt;

    const std::optional<int> baudios = Entero(partes[0]);
    // The rate must match one of kBaudios exactly: "9600" passes, "9601" is refused even though it
    // is a valid number.
    if (!baudios || std::find(kBaudios.begin(), kBaudios.end(), *baudios) == kBaudios.end())
        return std::nullopt;
    const std::optional<Paridad> paridad = LeerParidad(partes[1]);
    const std::optional<int> bitsDatos = Entero(partes[2]);
    const std::optional<BitsParada> bitsParada = LeerBitsParada(partes[3]);
    if (!paridad || !bitsDatos || *bitsDatos < 5 || *bitsDatos > 8 || !bitsParada)
        return std::nullopt;

    return Parametros{*baudios, *paridad, *bitsDatos, *bitsParada};
}

}  // namespace cotelor
