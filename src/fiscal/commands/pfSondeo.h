#pragma once

// The connection check: one status request (command 0x2A, no data field),
// which these printers answer with their two status words without printing or
// touching their fiscal memory, and one verdict on what came back. It is what a
// technician tries first when "the printer does not answer": nothing but that
// one frame is ever sent.

#include <cstddef>
#include <optional>
#include <string>

#include "fiscal/link/pfComunicacion.h"

namespace cotelor {

inline constexpr int kCmdEstado = 0x2A;
// From the end of the frame; each DC2 adds a second, as in a request.
inline constexpr Segundos kEsperaSondeo{3.0};
// Whatever the line sends (busy notices without end, noise), the check ends by then.
inline constexpr Segundos kEsperaSondeoMaxima{15.0};

enum class VeredictoSondeo {
    NoAbre,            // the port did not open: nothing was sent
    Silencio,          // nothing came back
    Eco,               // what came back is our own frame
    Ilegible,          // bytes came back but never formed a frame
    Rechazo,           // a NAK
    Ocupada,           // only DC2 until the wait ended
    Responde,          // a verified reply
    NoEnviada,         // the port opened, but the frame did not go out (`noSalio` says why)
    EstadoIlegible,    // a verified reply whose status words cannot be read
    Cortada,           // the line was cut in the middle of a reply
    TextoDelServidor,  // a network device server wrote a text and closed the connection
    Cerrada,           // the line hung up (the network peer closed) with nothing back
};

// The most of a device server's text that a verdict shows.
inline constexpr std::size_t kMaxTextoServidor = 160;

struct ResultadoSondeo {
    VeredictoSondeo veredicto = VeredictoSondeo::Silencio;
    std::string recibido;  // what came back, in order (its first bytes)
    // Responde, EstadoIlegible: the two status words exactly as sent.
    std::string estadoImpresora;
    std::string estadoFiscal;
    bool estadoCorrecto = false;  // Responde: judged as a request's reply would be
    // NoAbre: why, in the Spanish words of the open.
    std::string motivo;
    FalloEscritura noSalio = FalloEscritura::Ninguno;  // NoEnviada: why
    // TextoDelServidor: what the server wrote, its control characters escaped,
    // at most kMaxTextoServidor characters.
    std::string textoServidor;
    bool red = false;  // the port reaches a device server over the network
};

// How the check receives, where a request's reception differs: each stage
// gives up after `espera`, stray bytes do not stretch it, no stage shows a
// box, our own frame coming back is waited past, and nothing keeps it past
// kEsperaSondeoMaxima.
LimitesRecepcion LimitesDelSondeo(Segundos espera = kEsperaSondeo);

// Sends the status request on the link's port, which must be open, and reads
// the verdict from its exchange (LimitesDelSondeo, never past the link's own
// whole wait): `espera` from the end of the frame (or from our own frame
// coming back), one more for each busy notice.
ResultadoSondeo PFSondeaEstado(EnlaceFiscal& enlace, Segundos espera = kEsperaSondeo);

// The verdict of a check whose port did not open (ProbarPuerto opens it,
// through AbrirPuerto): nothing was sent.
ResultadoSondeo SondeoSinApertura(const MotivoApertura& motivo);

// What happened and what the user is told to check, in Spanish.
std::string TextoVeredicto(const ResultadoSondeo& resultado);

}  // namespace cotelor
