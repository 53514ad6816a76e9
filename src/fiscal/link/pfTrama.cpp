#include "fiscal/link/pfTrama.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

std::string ChecksumTexto(const std::string& texto) {
    // Summed wide and written as the last four hex digits, so a long frame wraps
    // modulo 65536 instead of overflowing a 16-bit sum.
    std::uint64_t suma = 0;
    for (unsigned char c : texto) suma += c;
    char digitos[5];
    std::snprintf(digitos, sizeof digitos, "%04X", static_cast<unsigned>(suma & 0xFFFFu));
    return digitos;
}

std::string ArmarTrama(short secuencia, int comando, const std::string& datos) {
    std::string trama;
    trama.reserve(datos.size() + 8);
    trama += STX;
    trama += static_cast<char>(secuencia);
    trama += static_cast<char>(comando);
    trama += datos;
    trama += ETX;
    trama += ChecksumTexto(trama);
    return trama;
}

bool SumaCoincide(const std::string& cuerpo, const std::string& suma) {
    // Compared as text: lower-case digits, or characters that came with the four,
    // make it differ.
    return suma == ChecksumTexto(STX + cuerpo + ETX);
}

bool SecuenciaCoincide(const std::string& cuerpo, const std::string& ultimoEnvio) {
    return !cuerpo.empty() && ultimoEnvio.size() >= 3 && cuerpo[0] == ultimoEnvio[1];
}

bool ComandoCoincide(const std::string& cuerpo, const std::string& ultimoEnvio) {
    return cuerpo.size() >= 2 && ultimoEnvio.size() >= 3 && cuerpo[1] == ultimoEnvio[2];
}

bool EsEco(const std::string& cuerpo, const std::string& ultimoEnvio) {
    // The body of the frame sent: sequence, command and data, between STX and ETX.
    return ultimoEnvio.size() >= 6 && cuerpo == ultimoEnvio.substr(1, ultimoEnvio.size() - 6);
}

Veredicto VerificarRespuesta(const std::string& cuerpo, const std::string& suma,
                             const std::string& ultimoEnvio) {
    if (!SumaCoincide(cuerpo, suma)) return Veredicto::SumaDistinta;
    if (!SecuenciaCoincide(cuerpo, ultimoEnvio)) return Veredicto::SecuenciaDistinta;
    if (!ComandoCoincide(cuerpo, ultimoEnvio)) return Veredicto::ComandoDistinto;
    if (EsEco(cuerpo, ultimoEnvio)) return Veredicto::Eco;
    return Veredicto::Aceptada;
}

PalabrasEstado EstadosDeRespuesta(const std::string& cuerpo) {
    PalabrasEstado palabras;
    std::string* campo = nullptr;
    int n = 0;
    for (char c : cuerpo) {
        if (c == FS) {
            ++n;
            campo = n == 1 ? &palabras.impresora : n == 2 ? &palabras.fiscal : nullptr;
            if (campo == nullptr) break;
        } else if (campo != nullptr) {
            *campo += c;
        }
    }
    return palabras;
}

bool EstadoLegible(const std::string& palabra) {
    if (palabra.size() != 4) return false;
    for (char c : palabra)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace cotelor
