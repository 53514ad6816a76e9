/*
 * Builds and sends the two audit-report commands through the link, judges the fiscal status word,
 * and checks Z-closure number fields before they go out. Both commands share EjecutarAuditoria,
 * which cuts the fields to the printer's widths, sends them, and copies the exchange's outcome
 * into a ResultadoComando that callers read instead of the reply table. The remaining helpers give
 * the Spanish texts for failures and show the boxes a front end displays after a failed command.
 */
#include "fiscal/commands/pfComandos.h"

#include <cstdint>

#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

namespace {

constexpr std::uint32_t kBit15 = 0x8000;

// Both commands answer with the two status words: fields 1 to 3 are taken.
constexpr short kCamposEsperados = 2;

// Fields are cut, not refused: with width 6, "2401015" goes out as "240101", and only the first
// character of tipo is sent; r.campos records exactly what went on the wire.
ResultadoComando EjecutarAuditoria(EnlaceFiscal& enlace, int comando, std::size_t ancho,
                                   const std::string& desde, const std::string& hasta,
                                   const std::string& tipo) {
    ResultadoComando r;
    r.campos = {desde.substr(0, ancho), hasta.substr(0, ancho), tipo.substr(0, 1)};
    // Clearing first keeps fields left from an earlier command out of this frame.
    enlace.PFLimpiaCampos();
    for (const std::string& campo : r.campos) PFAgregaCampo(enlace, campo);
    short campos = kCamposEsperados;
    r.aceptado = enlace.PFEjecutaComando(comando, campos);
    // The link's record of this exchange, read right after the command and before another exchange
    // can replace it.
    const Intercambio& intercambio = enlace.UltimoIntercambio();
    r.motivo = intercambio.motivo;
    // Judged whatever the exchange gave: after a failure the emptied slots pass.
    r.estadoCorrecto = PFEstadoOK(enlace.Respuesta());
    // Slots 1 and 2 are copied out so callers need not read the table; they are empty after a
    // failure.
    r.estadoImpresora = enlace.Respuesta()[1];
    r.estadoFiscal = enlace.Respuesta()[2];
    r.recibidos = intercambio.estados;
    r.noSalio = intercambio.noSalio;
    return r;
}

// Leading hex digits after trimming blanks; anything else reads as 0. Kept in 32
// bits: the low bits of a longer word are still its low bits.
std::uint32_t LeerHex(const std::string& texto) {
    // Only leading blanks are skipped, and reading stops at the first non-hex character, so "
    // 8A0Z" reads as 0x8A0.
    const auto primero = texto.find_first_not_of(' ');
    std::uint32_t valor = 0;
    if (primero == std::string::npos) return valor;
    for (std::size_t i = primero; i < texto.size(); ++i) {
        const char c = texto[i];
        std::uint32_t digito;
        if (c >= '0' && c <= '9')
            digito = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digito = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digito = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        // Shifting drops digits beyond eight, so "123456789" keeps 0x23456789, the low bits that
        // PFEstadoOK tests.
        valor = (valor << 4) | digito;
    }
    return valor;
}

}  // namespace

NumeroZLeido LeerNumeroZ(std::u16string_view texto, FormaNumeroZ forma) {
    NumeroZLeido leido;
    // Each UTF-16 unit up to 0xFF becomes one Latin-1 byte; a surrogate or any higher unit fails
    // the whole field at once.
    for (const char16_t c : texto) {
        if (c > 0xFF) {
            leido.problema = ProblemaNumeroZ::FueraDeLatin1;
            leido.latin1.clear();
            return leido;
        }
        leido.latin1 += static_cast<char>(c);
    }
    // Length is checked before digits, so "12345" is MasLargo even under SoloDigitos;
    // ComoSeEscribio lets an empty field or letters through.
    if (leido.latin1.size() > kAnchoNumeroZ) {
        leido.problema = ProblemaNumeroZ::MasLargo;
    } else if (forma == FormaNumeroZ::SoloDigitos &&
               (leido.latin1.empty() ||
                leido.latin1.find_first_not_of("0123456789") != std::string::npos)) {
        leido.problema = ProblemaNumeroZ::NoEsNumero;
    }
    // A field with a problem keeps no bytes, so no partly read text can be sent.
    if (leido.problema != ProblemaNumeroZ::Ninguno) leido.latin1.clear();
    return leido;
}

std::string MotivoNumeroZ(ProblemaNumeroZ problema, const std::string& texto) {
    const std::string ancho = std::to_string(kAnchoNumeroZ);
    switch (problema) {
        case ProblemaNumeroZ::Ninguno:
            break;
        case ProblemaNumeroZ::FueraDeLatin1:
            return "tiene caracteres que la impresora no puede recibir (\"" + texto + "\")";
        case ProblemaNumeroZ::MasLargo:
            return "tiene más de " + ancho + " caracteres (\"" + texto +
                   "\"): la impresora toma sólo " + ancho;
        case ProblemaNumeroZ::NoEsNumero:
            return "no es un número de cierre Z: \"" + texto + "\" (se esperan de 1 a " + ancho +
                   " dígitos)";
    }
    // Ninguno falls out of the switch to an empty text, as the header's contract asks.
    return {};
}

void PFAgregaCampo(EnlaceFiscal& enlace, const std::string& valor) {
    enlace.AgregarCampo(valor);
}

ResultadoComando PFCierresPorFecha(EnlaceFiscal& enlace, const std::string& desde,
                                   const std::string& hasta, const std::string& tipo) {
    return EjecutarAuditoria(enlace, kCmdAuditoriaFechas, kAnchoFecha, desde, hasta, tipo);
}

// Identical to the date command except for the command code and the range width: 4 characters
// here, 6 for dates.
ResultadoComando PFCierresPorNumero(EnlaceFiscal& enlace, const std::string& desde,
                                    const std::string& hasta, const std::string& tipo) {
    return EjecutarAuditoria(enlace, kCmdAuditoriaNumeros, kAnchoNumeroZ, desde, hasta, tipo);
}

bool PFEstadoOK(const TablaRespuesta& respuesta) {
    // Bit 15 of the fiscal status means the fiscal unit rejected the command,
    // whatever the printer status (slot 1) says, so only the fiscal word decides.
    return (LeerHex(respuesta[2]) & kBit15) == 0;
}

std::string TextoFalloEscritura(FalloEscritura fallo, bool red) {
    switch (fallo) {
        case FalloEscritura::PuertoCerrado:
            return "el puerto no estaba abierto";
        // red switches the wording to a network device server instead of a local line or device.
        case FalloEscritura::LineaColgada:
            return red ? "el equipo de la red cerró la conexión antes de que saliera"
                       : "la línea se cortó antes de que saliera (el dispositivo se "
                         "desconectó o desapareció)";
        case FalloEscritura::NoTomada:
            return "el puerto abierto no la tomó: el sistema rechazó la escritura o no la "
                   "terminó a tiempo (un adaptador que no responde, o la línea detenida por "
                   "control de flujo)";
        case FalloEscritura::Ninguno:
            break;
    }
    // Ninguno, and any value the switch does not name, gives the "unknown reason" text.
    return "no se sabe por qué";
}

void PFMuestraFalloComando(Plataforma& plataforma, const ResultadoComando& resultado) {
    // Two separate boxes, in this order: the error first, then both status words on two lines
    // joined by CR.
    plataforma.MsgBox(kMsgComandoIncorrecto, kTituloImpresoraFiscal, Icono::Critico);
    plataforma.MsgBox(kEtiquetaEstadoImpresora + resultado.estadoImpresora + CR +
                          kEtiquetaEstadoFiscal + resultado.estadoFiscal,
                      kTituloEstado, Icono::Informacion);
}

}  // namespace cotelor
