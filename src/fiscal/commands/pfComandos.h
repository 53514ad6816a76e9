#pragma once

// The two audit-report commands and the check of the printer's status words.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "fiscal/link/pfComunicacion.h"
#include "platform/interfaces/Plataforma.h"

namespace cotelor {

inline constexpr int kCmdAuditoriaFechas = 0x3A;
inline constexpr int kCmdAuditoriaNumeros = 0x3B;

// Widths of the range fields on the printer: a date as YYMMDD, a Z-closure number.
inline constexpr std::size_t kAnchoFecha = 6;
inline constexpr std::size_t kAnchoNumeroZ = 4;

// The one rule for a Z-closure number field, in both front ends.
enum class ProblemaNumeroZ {
    Ninguno,
    FueraDeLatin1,  // a character the printer cannot get as one byte
    MasLargo,       // longer than kAnchoNumeroZ: the printer would take another range
    NoEsNumero,     // empty, or not only digits (SoloDigitos only)
};

// What a front end lets out of a Z field. The window sends what its field holds,
// an empty field or letters included (the printer judges them); the command line
// takes only 1 to kAnchoNumeroZ digits, what its user surely meant.
enum class FormaNumeroZ { ComoSeEscribio, SoloDigitos };

struct NumeroZLeido {
    ProblemaNumeroZ problema = ProblemaNumeroZ::Ninguno;
    std::string latin1;  // the field as it goes on the wire, one byte per character
};

// `texto` as typed, in UTF-16.
NumeroZLeido LeerNumeroZ(std::u16string_view texto, FormaNumeroZ forma);

// Why a Z field cannot go out, as the rest of a sentence that names the field:
// `tiene más de 4 caracteres ("12345"): la impresora toma sólo 4`. `texto` is the
// field as typed (UTF-8); empty for Ninguno.
std::string MotivoNumeroZ(ProblemaNumeroZ problema, const std::string& texto);

// What a command did, for the caller to read instead of the reply table.
struct ResultadoComando {
    bool aceptado = false;        // the frame went out and its reply passed every check
    bool estadoCorrecto = false;  // PFEstadoOK on the reply's status words
    // The three fields as they went on the wire, without their FS: start and end
    // of the range, report type.
    std::array<std::string, 3> campos{};
    // Slots 1 and 2 of the reply table after the exchange (empty after a failure).
    std::string estadoImpresora;
    std::string estadoFiscal;
    MotivoFallo motivo = MotivoFallo::Ninguno;  // why the exchange failed, if it did
    // The status words of a verified reply as they came, even unreadable ones
    // (the slots above are emptied after a failure): for a technician's eyes.
    PalabrasEstado recibidos;
    FalloEscritura noSalio = FalloEscritura::Ninguno;  // why the frame did not go out

    bool Exito() const { return aceptado && estadoCorrecto; }
};

ResultadoComando PFCierresPorFecha(EnlaceFiscal& enlace, const std::string& desde,
                                   const std::string& hasta, const std::string& tipo);
ResultadoComando PFCierresPorNumero(EnlaceFiscal& enlace, const std::string& desde,
                                    const std::string& hasta, const std::string& tipo);
void PFAgregaCampo(EnlaceFiscal& enlace, const std::string& valor);
// Judges the two status words in slots 1 and 2 of a reply table.
bool PFEstadoOK(const TablaRespuesta& respuesta);

// Why a frame did not go out, in Spanish, for the end of a sentence that says
// it did not: "el puerto no estaba abierto". `red`: the port reaches a device
// server over the network.
std::string TextoFalloEscritura(FalloEscritura fallo, bool red);

// The two boxes a front end shows after a command judged failed: the error box,
// then the two status words.
void PFMuestraFalloComando(Plataforma& plataforma, const ResultadoComando& resultado);

}  // namespace cotelor
