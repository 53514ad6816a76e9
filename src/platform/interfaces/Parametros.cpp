/*
 * Reads and writes the serial line's settings text. LeerParametros splits the text with Partir and
 * checks the four fields with Entero, LeerParidad and LeerBitsParada, refusing the whole text if
 * any field fails. TextoDeParametros writes the fields back in the same order, so its output reads
 * back to an equal value.
 */
#include "platform/interfaces/Parametros.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace cotelor {

namespace {

constexpr std::array kBaudios{110,  300,   600,   1200,  2400,  4800,
                              9600, 14400, 19200, 38400, 57600, 115200};

bool Blanco(char c) {
    return c == ' ' || c == '\t';
}

// The comma-separated fields, each without the blanks around it.
std::vector<std::string> Partir(const std::string& texto) {
    // Starts with one empty field and opens another at each comma, so "" gives one empty field and
    // "9600,,8,1" gives four, the second empty.
    std::vector<std::string> partes(1);
    for (char c : texto) {
        if (c == ',')
            partes.emplace_back();
        else
            partes.back() += c;
    }
    for (std::string& parte : partes) {
        const auto inicio = std::find_if_not(parte.begin(), parte.end(), Blanco);
        const auto fin = std::find_if_not(parte.rbegin(), parte.rend(), Blanco).base();
        // A field of blanks only leaves inicio at or past fin, so it becomes empty.
        parte = inicio < fin ? std::string(inicio, fin) : std::string();
    }
    return partes;
}

// Digits only: no sign, no inner blank, no leading zero; a value beyond int is
// refused, never wrapped into another one.
std::optional<int> Entero(const std::string& texto) {
    // "0" alone passes, while "09600" is refused.
    if (texto.empty() || (texto[0] == '0' && texto.size() > 1) ||
        !std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int valor = 0;
    // from_chars reports a digit string beyond int, such as "99999999999", as out of range, and it
    // is refused.
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

std::optional<Paridad> LeerParidad(const std::string& texto) {
    if (texto.size() != 1) return std::nullopt;
    // Case does not matter: "E" and "e" both give Par.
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
    if (partes.size() != 4) return std::nullopt;

    const std::optional<int> baudios = Entero(partes[0]);
    if (!baudios || std::find(kBaudios.begin(), kBaudios.end(), *baudios) == kBaudios.end())
        return std::nullopt;
    const std::optional<Paridad> paridad = LeerParidad(partes[1]);
    const std::optional<int> bitsDatos = Entero(partes[2]);
    const std::optional<BitsParada> bitsParada = LeerBitsParada(partes[3]);
    // For example " 19200 , E , 7 , 1 " passes every check and gives 19200 baud, even parity, 7
    // data bits and 1 stop bit.
    if (!paridad || !bitsDatos || *bitsDatos < 5 || *bitsDatos > 8 || !bitsParada)
        return std::nullopt;

    return Parametros{*baudios, *paridad, *bitsDatos, *bitsParada};
}

std::string TextoDeParametros(const Parametros& p) {
    // Both tables are indexed by the enum's value, so their order must follow the declarations of
    // Paridad and BitsParada: Impar is 2 and gives 'o'. Parity is always written in lowercase.
    const char paridad[] = {'n', 'e', 'o', 'm', 's'};
    const char* parada[] = {"1", "1.5", "2"};
    return std::to_string(p.baudios) + ',' + paridad[static_cast<int>(p.paridad)] + ',' +
           std::to_string(p.bitsDatos) + ',' + parada[static_cast<int>(p.bitsParada)];
}

}  // namespace cotelor
