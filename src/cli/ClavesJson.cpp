/*
 * Turns the link's enums and a run's exit status into the fixed words the CLI's JSON and log lines
 * carry. Each function is a switch that returns one literal per enumerator. A value the switch
 * does not return for falls through to a word after it ("error", "unknown", "answers"), so every
 * input gets some string.
 */
#include "cli/ClavesJson.h"

#include "platform/interfaces/Salidas.h"

namespace cotelor::json {

// FalloApertura::Otro leaves the switch and gets the shared "error" after it, as does any value
// not among the listed enumerators.
QString ClaveFallo(FalloApertura fallo) {
    switch (fallo) {
        // Ninguno means the port would open, so it gets "free" rather than a failure word.
        case FalloApertura::Ninguno:
            return QStringLiteral("free");
        case FalloApertura::Ausente:
            return QStringLiteral("absent");
        case FalloApertura::EnUso:
            return QStringLiteral("inUse");
        case FalloApertura::Permiso:
            return QStringLiteral("permissionDenied");
        case FalloApertura::NoEsPuerto:
            return QStringLiteral("notAPort");
        case FalloApertura::ConexionRechazada:
            return QStringLiteral("connectionRefused");
        case FalloApertura::EquipoDesconocido:
            return QStringLiteral("hostNotFound");
        case FalloApertura::SinRuta:
            return QStringLiteral("noRoute");
        case FalloApertura::ConexionDemorada:
            return QStringLiteral("connectionTimedOut");
        case FalloApertura::Otro:
            break;
    }
    return QStringLiteral("error");
}

// Returns std::string, not QString: Pedido keeps it in pedido.fallo and converts it only for the
// JSON.
std::string ClaveMotivo(MotivoFallo motivo) {
    switch (motivo) {
        case MotivoFallo::Ninguno:
            return "none";
        case MotivoFallo::ComandoRechazado:
            return "commandRefused";
        // The same "notSent" that ClaveVeredicto gives VeredictoSondeo::NoEnviada.
        case MotivoFallo::EscrituraFallida:
            return "notSent";
        case MotivoFallo::SinRespuesta:
            return "timeout";
        case MotivoFallo::Nak:
            return "nak";
        case MotivoFallo::TramaInterrumpida:
            return "frameInterrupted";
        case MotivoFallo::RespuestaCorta:
            return "replyTooShort";
        case MotivoFallo::SumaErronea:
            return "badChecksum";
        case MotivoFallo::SecuenciaErronea:
            return "badSequence";
        case MotivoFallo::ComandoErroneo:
            return "badCommand";
        case MotivoFallo::Eco:
            return "echo";
        case MotivoFallo::LineaColgada:
            return "hungUp";
        case MotivoFallo::RespuestaLarga:
            return "replyTooLong";
        case MotivoFallo::EstadoIlegible:
            return "badStatus";
        case MotivoFallo::EsperaAgotada:
            return "maxWait";
    }
    // Reached only by a value outside the listed enumerators, since each listed one returns inside
    // the switch.
    return "unknown";
}

QString ClaveResultado(int codigo, bool interrumpido) {
    // Checked before the exit status: a request cut short is "interrumpido" even with codigo 0,
    // which alone would give "aceptado".
    if (interrumpido) return QStringLiteral("interrumpido");
    switch (codigo) {
        case 0:
            return QStringLiteral("aceptado");
        case kSalidaErrorFiscal:
            return QStringLiteral("error-fiscal");
        case kSalidaComunicacion:
            return QStringLiteral("error-comunicacion");
        case kSalidaUso:
            return QStringLiteral("datos-invalidos");
        case kSalidaConfiguracion:
            return QStringLiteral("puerto-guardado-invalido");
        // Any code other than 0 and the four Salidas constants, for example an unexpected status,
        // is "falla-interna". These result words are Spanish, unlike the English words of the
        // other functions.
        default:
            return QStringLiteral("falla-interna");
    }
}

QString ClaveVeredicto(VeredictoSondeo veredicto) {
    switch (veredicto) {
        case VeredictoSondeo::NoAbre:
            return QStringLiteral("cannotOpen");
        case VeredictoSondeo::Silencio:
            return QStringLiteral("silent");
        case VeredictoSondeo::Eco:
            return QStringLiteral("echo");
        case VeredictoSondeo::Ilegible:
            return QStringLiteral("garbled");
        case VeredictoSondeo::Rechazo:
            return QStringLiteral("refused");
        case VeredictoSondeo::Ocupada:
            return QStringLiteral("busy");
        case VeredictoSondeo::NoEnviada:
            return QStringLiteral("notSent");
        case VeredictoSondeo::EstadoIlegible:
            return QStringLiteral("badStatus");
        case VeredictoSondeo::Cortada:
            return QStringLiteral("cutOff");
        case VeredictoSondeo::TextoDelServidor:
            return QStringLiteral("serverMessage");
        case VeredictoSondeo::Cerrada:
            return QStringLiteral("hungUp");
        case VeredictoSondeo::Responde:
            // Responde breaks out to the "answers" after the switch, which any unlisted value also
            // gets.
            break;
    }
    return QStringLiteral("answers");
}

}  // namespace cotelor::json
