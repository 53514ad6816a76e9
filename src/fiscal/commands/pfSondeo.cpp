#include "fiscal/commands/pfSondeo.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfTrama.h"
#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

namespace {

bool SoloAvisos(const std::string& captura) {
    return !captura.empty() && captura.find_first_not_of(DC2) == std::string::npos;
}

// A status word that cannot be read may be anything up to a whole body long.
constexpr std::size_t kMaxPalabraVisible = 16;

// Bytes from the line for a sentence: printable ASCII as it is, anything else
// as "\x1b", at most `maximo` characters of it and then "…".
std::string Visible(const std::string& bytes, std::size_t maximo) {
    std::string r;
    std::size_t n = 0;
    for (const char c : bytes) {
        if (n++ == maximo) return r + "…";
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            r += c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            r += "\\x";
            r += kHex[b >> 4];
            r += kHex[b & 0xF];
        }
    }
    return r;
}

// What a device server writes when it cannot serve (one that cannot open its
// own serial line says so in a line of text): printable ASCII, line breaks and
// tabs, with a letter in it. Nullopt for anything else.
std::optional<std::string> TextoDeServidor(const std::string& captura) {
    bool letra = false;
    for (const char c : captura) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\r' && c != '\n' && c != '\t') || b >= 0x7F) return std::nullopt;
        letra = letra || std::isalpha(b);
    }
    if (!letra) return std::nullopt;
    const std::size_t desde = captura.find_first_not_of(" \t\r\n");
    const std::size_t hasta = captura.find_last_not_of(" \t\r\n");
    std::string texto = Visible(captura.substr(desde, hasta - desde + 1), kMaxTextoServidor);
    // The capture is bounded too: a text that filled it may go on.
    if (captura.size() >= EnlaceFiscal::kMaxCaptura && texto.find("…") == std::string::npos)
        texto += "…";
    return texto;
}

// The line hung up before any reply began (or as the frame went out): what it
// left says who was at the other end.
VeredictoSondeo AlColgarse(ResultadoSondeo& r, bool huboEco) {
    if (r.recibido.empty()) return VeredictoSondeo::Cerrada;
    if (SoloAvisos(r.recibido)) return VeredictoSondeo::Ocupada;
    if (r.red && !huboEco) {
        if (auto texto = TextoDeServidor(r.recibido)) {
            r.textoServidor = *texto;
            return VeredictoSondeo::TextoDelServidor;
        }
    }
    return huboEco ? VeredictoSondeo::Eco : VeredictoSondeo::Ilegible;
}

// The verdict, read from the exchange. `r` gets what goes with some verdicts
// (why the frame did not go out, a server's text).
VeredictoSondeo VeredictoDe(const Intercambio& x, ResultadoSondeo& r) {
    if (x.aceptado) return VeredictoSondeo::Responde;
    const bool huboEco = x.ecos > 0;
    switch (x.motivo) {
        case MotivoFallo::ComandoRechazado:
        case MotivoFallo::EscrituraFallida:
            r.noSalio = x.noSalio;
            // A line gone before the frame could leave is judged as one gone after it.
            return x.noSalio == FalloEscritura::LineaColgada ? AlColgarse(r, false)
                                                             : VeredictoSondeo::NoEnviada;
        case MotivoFallo::EstadoIlegible:
            // Framed and verified, but its status cannot be read: the printer
            // answered, and its answer cannot be trusted.
            return VeredictoSondeo::EstadoIlegible;
        case MotivoFallo::Nak: {
            // A refusal only when the NAK was the first thing besides busy
            // notices; after noise it is part of the noise.
            const bool primero = x.captura.find_first_not_of(DC2) + 1 == x.captura.size();
            return primero ? VeredictoSondeo::Rechazo : VeredictoSondeo::Ilegible;
        }
        case MotivoFallo::LineaColgada:
            // Past the start byte the reply had begun: the line went in its middle.
            if (x.etapa != EtapaIntercambio::Inicio) return VeredictoSondeo::Cortada;
            return AlColgarse(r, huboEco);
        case MotivoFallo::SinRespuesta:
        case MotivoFallo::EsperaAgotada:
            if (x.captura.empty()) return VeredictoSondeo::Silencio;
            if (SoloAvisos(x.captura)) return VeredictoSondeo::Ocupada;
            return huboEco ? VeredictoSondeo::Eco : VeredictoSondeo::Ilegible;
        default:
            return VeredictoSondeo::Ilegible;
    }
}

}  // namespace

LimitesRecepcion LimitesDelSondeo(Segundos espera) {
    LimitesRecepcion limites;
    limites.segundosEtapa = espera;
    limites.estiramientoPorExtranos = Segundos(0);
    limites.segundosTotales = kEsperaSondeoMaxima;
    limites.mostrarCajas = false;
    limites.esperarTrasEco = true;
    return limites;
}

ResultadoSondeo PFSondeaEstado(EnlaceFiscal& enlace, Segundos espera) {
    ResultadoSondeo r;
    r.red = !enlace.Puerto().LineaPropia();
    LimitesRecepcion limites = LimitesDelSondeo(espera);
    limites.segundosTotales = std::min(limites.segundosTotales, enlace.Limites().segundosTotales);
    const Intercambio x = enlace.Intercambiar(kCmdEstado, {}, limites);
    r.recibido = x.captura;
    r.veredicto = VeredictoDe(x, r);
    if (x.aceptado || x.motivo == MotivoFallo::EstadoIlegible) {
        // The words as they came, readable or not: a technician sees "ZZZZ".
        r.estadoImpresora = x.estados.impresora;
        r.estadoFiscal = x.estados.fiscal;
    }
    if (x.aceptado) {
        TablaRespuesta tabla;
        tabla[1] = x.estados.impresora;
        tabla[2] = x.estados.fiscal;
        r.estadoCorrecto = PFEstadoOK(tabla);
    }
    return r;
}

ResultadoSondeo SondeoSinApertura(const MotivoApertura& motivo) {
    ResultadoSondeo r;
    r.veredicto = VeredictoSondeo::NoAbre;
    r.motivo = motivo.texto;
    return r;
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
        case VeredictoSondeo::NoEnviada:
            return "la trama no salió: " + TextoFalloEscritura(r.noSalio, r.red) + ".";
        case VeredictoSondeo::EstadoIlegible:
            return "la impresora respondió con una trama correcta, pero su estado no se puede "
                   "leer (ESTADO IMPRESORA: \"" +
                   Visible(r.estadoImpresora, kMaxPalabraVisible) + "\", ESTADO FISCAL: \"" +
                   Visible(r.estadoFiscal, kMaxPalabraVisible) +
                   "\"; cada uno debe ser de cuatro cifras hexadecimales). La línea y sus "
                   "parámetros están bien: es la impresora la que contesta de otro modo (otro "
                   "modelo u otro programa interno); consulte a su servicio técnico.";
        case VeredictoSondeo::Cortada:
            return std::string(r.red ? "el equipo de la red cerró la conexión"
                                     : "la línea se cortó") +
                   " a mitad de la respuesta: la impresora empezó a contestar y la conexión se "
                   "perdió (un adaptador USB que se soltó, el cable, o el servidor de la red). "
                   "Revise la conexión y pruebe de nuevo.";
        case VeredictoSondeo::TextoDelServidor:
            return "el servidor de puerto serie de la red escribió un mensaje en lugar de una "
                   "respuesta y cerró la conexión: \"" +
                   r.textoServidor +
                   "\". Revise en ese equipo su puerto serie (que exista, que esté conectado "
                   "y que no lo use otro programa) y su configuración.";
        case VeredictoSondeo::Cerrada:
            if (r.red)
                return "el equipo de la red aceptó la conexión y la cerró sin contestar: suele "
                       "ser un servidor de puerto serie que no pudo abrir su puerto serie o que "
                       "atiende a otro cliente. Revise su configuración y su puerto serie.";
            return "la línea se cortó sin que volviera nada: el dispositivo se desconectó o "
                   "desapareció (un adaptador USB que se soltó). Revise la conexión y pruebe "
                   "de nuevo.";
        case VeredictoSondeo::Responde:
            break;
    }
    return "la impresora responde. ESTADO IMPRESORA: " + r.estadoImpresora +
           ", ESTADO FISCAL: " + r.estadoFiscal +
           (r.estadoCorrecto ? " (sin error fiscal)." : " (el estado fiscal indica error).");
}

}  // namespace cotelor
