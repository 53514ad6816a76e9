#pragma once

// The connection check: one status request (command 0x2A, no data field),
// which these printers answer with their two status words without printing or
// touching their fiscal memory, and one verdict on what came back. It is what a
// technician tries first when "the printer does not answer": nothing but that
// one frame is ever sent.

#include <optional>
#include <string>

#include "fiscal/link/pfComunicacion.h"

namespace cotelor {

inline constexpr int kCmdEstado = 0x2A;
// From the end of the frame; each DC2 adds a second, as in a request.
inline constexpr double kSegundosSondeo = 3.0;
// Whatever the line sends (busy notices without end, noise), the check ends by then.
inline constexpr double kSegundosSondeoMaximo = 15.0;

enum class VeredictoSondeo {
    NoAbre,    // the port did not open: nothing was sent
    Silencio,  // nothing came back
    Eco,       // what came back is our own frame
    Ilegible,  // bytes came back but never formed a frame
    Rechazo,   // a NAK
    Ocupada,   // only DC2 until the wait ended
    Responde,  // a verified reply
};

struct ResultadoSondeo {
    VeredictoSondeo veredicto = VeredictoSondeo::Silencio;
    std::string recibido;         // what came back, in order (its first bytes)
    std::string estadoImpresora;  // Responde: the two status words as sent
    std::string estadoFiscal;
    bool estadoCorrecto = false;  // Responde: judged as a request's reply would be
    // NoAbre: why, as the port said it, and who holds it.
    FalloApertura fallo = FalloApertura::Ninguno;
    std::string motivo;
    std::optional<PoseedorPuerto> poseedor;
};

// Sends the status request on the link's port, which must be open, and waits
// for its verdict: `segundos` from the end of the frame (or from our own frame
// coming back), one more for each busy notice, never past kSegundosSondeoMaximo.
ResultadoSondeo PFSondeaEstado(EnlaceFiscal& enlace, double segundos = kSegundosSondeo);

// The whole check of the link's port as a request would make it: the settings
// text applied, the port opened (another program's port is refused, never
// opened), the status request, the port closed again.
ResultadoSondeo PFPruebaPuerto(EnlaceFiscal& enlace, const std::string& ajustes,
                               double segundos = kSegundosSondeo);

// "answers", "silent"...: the words of --json.
std::string ClaveVeredicto(VeredictoSondeo veredicto);
// What happened and what the user is told to check, in Spanish.
std::string TextoVeredicto(const ResultadoSondeo& resultado);

}  // namespace cotelor
