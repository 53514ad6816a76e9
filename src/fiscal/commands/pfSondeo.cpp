#include "fiscal/commands/pfSondeo.h"

#include <algorithm>
#include <optional>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfTrama.h"
#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

ResultadoSondeo PFSondeaEstado(EnlaceFiscal& enlace, double segundos) {
    ResultadoSondeo r;
    // The check receives as a request does, through the link's stages, only
    // with a shorter wait: each stage gives up after `segundos`, stray bytes do
    // not stretch it, and nothing keeps it past kSegundosSondeoMaximo.
    const LimitesRecepcion antes = enlace.Limites();
    LimitesRecepcion limites;
    limites.segundosEtapa = segundos;
    limites.estiramientoPorExtranos = 0;
    limites.segundosTotales = std::min(kSegundosSondeoMaximo, antes.segundosTotales);
    limites.mostrarCajas = false;
    enlace.FijarLimites(limites);
    if (!enlace.PFEnviaPaquete(kCmdEstado, {})) {
        enlace.FijarLimites(antes);
        r.veredicto = VeredictoSondeo::NoAbre;
        r.motivo = "el puerto no tomó la trama";
        return r;
    }
    bool huboEco = false;
    std::optional<VeredictoSondeo> veredicto;
    while (!veredicto) {
        short etapa = enlace.PFEsperaInicio();
        if (etapa == pfVerdadero) etapa = enlace.PFLeePaquete();
        if (etapa == pfVerdadero) etapa = enlace.PFControlaCRC();
        if (etapa == pfVerdadero) {
            veredicto = VeredictoSondeo::Responde;
            break;
        }
        // Our own frame back, byte for byte (the status request's body is too
        // short to pass for a reply, so the stages call it short, not an echo).
        const bool eco = enlace.Motivo() == MotivoFallo::Eco ||
                         (enlace.Motivo() == MotivoFallo::RespuestaCorta &&
                          enlace.Captura().find(enlace.UltimoEnvio()) != std::string::npos);
        switch (eco ? MotivoFallo::Eco : enlace.Motivo()) {
            case MotivoFallo::Eco:
                // A half-duplex line returns our own frame; the answer may follow.
                huboEco = true;
                break;
            case MotivoFallo::Nak: {
                // A refusal only when the NAK was the first thing besides busy
                // notices; after noise it is part of the noise.
                const std::string& captura = enlace.Captura();
                const bool primero = captura.find_first_not_of(DC2) + 1 == captura.size();
                veredicto = primero ? VeredictoSondeo::Rechazo : VeredictoSondeo::Ilegible;
                break;
            }
            case MotivoFallo::SinRespuesta:
            case MotivoFallo::EsperaAgotada:
            case MotivoFallo::LineaColgada: {
                const std::string& captura = enlace.Captura();
                if (captura.empty())
                    veredicto = VeredictoSondeo::Silencio;
                else if (captura.find_first_not_of(DC2) == std::string::npos)
                    veredicto = VeredictoSondeo::Ocupada;
                else
                    veredicto = huboEco ? VeredictoSondeo::Eco : VeredictoSondeo::Ilegible;
                break;
            }
            default:
                veredicto = VeredictoSondeo::Ilegible;
                break;
        }
    }
    enlace.FijarLimites(antes);
    r.recibido = enlace.Captura();
    if (*veredicto == VeredictoSondeo::Responde) {
        const PalabrasEstado estados = EstadosDeRespuesta(enlace.Recibido());
        if (!EstadoLegible(estados.impresora) || !EstadoLegible(estados.fiscal)) {
            // Framed and verified, but its status cannot be read: not an answer
            // to trust.
            r.veredicto = VeredictoSondeo::Ilegible;
            return r;
        }
        TablaRespuesta tabla;
        tabla[1] = r.estadoImpresora = estados.impresora;
        tabla[2] = r.estadoFiscal = estados.fiscal;
        r.estadoCorrecto = PFEstadoOK(tabla);
    }
    r.veredicto = *veredicto;
    return r;
}

ResultadoSondeo SondeoSinApertura(const MotivoApertura& motivo) {
    ResultadoSondeo r;
    r.veredicto = VeredictoSondeo::NoAbre;
    r.motivo = motivo.texto;
    return r;
}

std::string ClaveVeredicto(VeredictoSondeo veredicto) {
    switch (veredicto) {
        case VeredictoSondeo::NoAbre:
            return "cannotOpen";
        case VeredictoSondeo::Silencio:
            return "silent";
        case VeredictoSondeo::Eco:
            return "echo";
        case VeredictoSondeo::Ilegible:
            return "garbled";
        case VeredictoSondeo::Rechazo:
            return "refused";
        case VeredictoSondeo::Ocupada:
            return "busy";
        case VeredictoSondeo::Responde:
            break;
    }
    return "answers";
}

std::string TextoVeredicto(const ResultadoSondeo& r) {
    switch (r.veredicto) {
        case VeredictoSondeo::NoAbre:
            return "el puerto no se pudo abrir: " + r.motivo + ". No se envió nada.";
        case VeredictoSondeo::Silencio:
            return "no volvió nada. Revise que la impresora esté encendida, el cable conectado "
                   "y que éste sea su puerto.";
        case VeredictoSondeo::Eco:
            return "volvió la misma trama que se envió: un cable o un adaptador que devuelve lo "
                   "que recibe (o la impresora no está del otro lado).";
        case VeredictoSondeo::Ilegible:
            return "volvieron bytes que no forman una respuesta: la velocidad, la paridad o los "
                   "bits de datos no son los de la impresora.";
        case VeredictoSondeo::Rechazo:
            return "el equipo rechazó la trama (NAK): del otro lado hay algo que no habla este "
                   "protocolo.";
        case VeredictoSondeo::Ocupada:
            return "la impresora sólo dijo que está ocupada hasta que terminó la espera; pruebe "
                   "de nuevo en un momento.";
        case VeredictoSondeo::Responde:
            break;
    }
    return "la impresora responde. ESTADO IMPRESORA: " + r.estadoImpresora +
           ", ESTADO FISCAL: " + r.estadoFiscal +
           (r.estadoCorrecto ? " (sin error fiscal)." : " (el estado fiscal indica error).");
}

}  // namespace cotelor
