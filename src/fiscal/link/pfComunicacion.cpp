#include "fiscal/link/pfComunicacion.h"

#include <algorithm>
#include <cmath>

namespace cotelor {

namespace {

// Emptying the input before a reply's start takes at most this much, so a line
// that floods cannot keep it going.
constexpr std::size_t kMaxVaciado = 64 * 1024;
constexpr Segundos kEsperaVaciado{1.0};
// The checksum text never needs more than one character past the four: one more
// already makes it wrong.
constexpr std::size_t kMaxSuma = 5;

MotivoFallo MotivoDe(Veredicto veredicto) {
    switch (veredicto) {
        case Veredicto::SumaDistinta:
            return MotivoFallo::SumaErronea;
        case Veredicto::SecuenciaDistinta:
            return MotivoFallo::SecuenciaErronea;
        case Veredicto::ComandoDistinto:
            return MotivoFallo::ComandoErroneo;
        case Veredicto::Eco:
            return MotivoFallo::Eco;
        case Veredicto::Aceptada:
            break;
    }
    return MotivoFallo::Ninguno;
}

}  // namespace

bool ErrorDeProtocolo(MotivoFallo motivo) {
    switch (motivo) {
        case MotivoFallo::Nak:
        case MotivoFallo::TramaInterrumpida:
        case MotivoFallo::RespuestaLarga:
        case MotivoFallo::SumaErronea:
        case MotivoFallo::SecuenciaErronea:
        case MotivoFallo::ComandoErroneo:
        case MotivoFallo::Eco:
        case MotivoFallo::EstadoIlegible:
            return true;
        default:
            return false;
    }
}

void EnlaceFiscal::Ceder(int veces) {
    for (int i = 0; i < veces; ++i) pfPlataforma.DoEvents();
}

void EnlaceFiscal::MsgBox(const std::string& texto, const char* titulo) {
    pfPlataforma.MsgBox(texto, titulo, Icono::Ninguno);
}

// A stage gives up at the clock reading plus ten seconds, rounded to a whole
// second with halves to even, so 9.5 to 10.5 seconds after it began. The clock is
// monotonic, so no wait can straddle a midnight wrap.
Instante EnlaceFiscal::NuevoPlazo() {
    return EnSegundos(std::nearbyint(SegundosDe(pfPlataforma.Reloj() + recepcion_.segundosEtapa)));
}

// A stage's deadline, or the limit of the whole wait, whichever comes first.
bool EnlaceFiscal::Vencido(Instante plazo) {
    const Instante ahora = pfPlataforma.Reloj();
    return ahora > plazo || ahora > limiteTotal_;
}

MotivoFallo EnlaceFiscal::MotivoVencido(Instante plazo) {
    return pfPlataforma.Reloj() > limiteTotal_ && !(pfPlataforma.Reloj() > plazo)
               ? MotivoFallo::EsperaAgotada
               : MotivoFallo::SinRespuesta;
}

// Blocks (in the event loop, through the platform) until a byte is waiting, the
// line is hung up or the deadline has passed. A hung-up line is never waited on:
// nothing can wake that wait before the deadline.
void EnlaceFiscal::EsperarHasta(PuertoSerie& puerto, Instante plazo) {
    const Instante fin = std::min(plazo, limiteTotal_);
    while (puerto.InBufferCount() <= 0 && !puerto.Colgado() && !Vencido(plazo))
        pfPlataforma.EsperarEntrada(puerto, fin - pfPlataforma.Reloj());
}

// Next waiting byte as 0..255, or -1 if the port had nothing after all.
int EnlaceFiscal::TomarCaracter(PuertoSerie& puerto) {
    const std::string c = puerto.Input();
    if (c.empty()) return -1;
    if (curso_.captura.size() < kMaxCaptura) curso_.captura += c[0];
    if (c[0] == DC2) ++curso_.avisosOcupada;
    return static_cast<unsigned char>(c[0]);
}

// The line hung up and everything that came before has been taken: the stage
// ends now as its deadline would, since nothing more can come.
bool EnlaceFiscal::Cortada(PuertoSerie& puerto) {
    return puerto.InBufferCount() <= 0 && puerto.Colgado();
}

short EnlaceFiscal::Fallo(short resultado, MotivoFallo motivo) {
    pfMotivoFallo = motivo;
    return resultado;
}

std::string EnlaceFiscal::PFCalculaCRC(const std::string& texto) {
    if (texto.size() < 3) {
        PFMuestraError(kMsgStringCorto);
        return {};
    }
    return ChecksumTexto(texto);
}

short EnlaceFiscal::PFProximaSecuencia(const std::string& modo) {
    if (pfNumeroSecuencia == 0) {
        const int salto = std::min(19, static_cast<int>(20.0 * pfPlataforma.Rnd()));
        pfNumeroSecuencia = static_cast<short>(32 + salto);
    }
    if (modo == "P" || modo == "p") ++pfNumeroSecuencia;
    if (pfNumeroSecuencia > 127) pfNumeroSecuencia = 32;
    return pfNumeroSecuencia;
}

// Bounded in bytes and time: each yield may bring more input, and a line that
// floods would otherwise never let it end.
void EnlaceFiscal::PFVaciaEntrada() {
    PuertoSerie& puerto = Puerto();
    const Instante fin = pfPlataforma.Reloj() + kEsperaVaciado;
    for (std::size_t n = 0; n < kMaxVaciado && puerto.InBufferCount() > 0; ++n) {
        if (TomarCaracter(puerto) < 0) break;
        pfPlataforma.DoEvents();
        if (pfPlataforma.Reloj() > fin) break;
    }
}

void EnlaceFiscal::PFMuestraError(const std::string& mensaje) {
    MsgBox(mensaje, kTituloError);
}

bool EnlaceFiscal::PFEnviaPaquete(int comando, const std::string& datos) {
    return Enviar(comando, datos, limites_);
}

bool EnlaceFiscal::Enviar(int comando, const std::string& datos, const LimitesRecepcion& limites) {
    // What follows is this frame's exchange, whatever it comes to.
    curso_ = {};
    bool rechazado = false;
    // A code outside 0..127 would go out as some other byte; a negative one is
    // refused with the same box as one that is too large.
    if (comando < 0 || comando > 127) {
        MsgBox(kMsgComandoGrande, kTituloAplicacion);
        rechazado = true;
    }
    if (datos.size() > kMaxDatos) {
        MsgBox(kMsgDatosGrandes, kTituloAplicacion);
        rechazado = true;
    }
    if (!datos.empty() && datos.front() != FS) {
        MsgBox(kMsgSinLimitador, kTituloAplicacion);
        rechazado = true;
    }
    if (rechazado) {
        pfMotivoFallo = curso_.motivo = MotivoFallo::ComandoRechazado;
        return false;
    }

    pfUltimoEnvio = ArmarTrama(PFProximaSecuencia("P"), comando, datos);
    PuertoSerie& puerto = Puerto();
    // A port that is not open refuses the write at once; the exchange then reports
    // the communication error instead of waiting out a reply that cannot come.
    if (puerto.PortOpen()) ++tramasEntregadas_;
    if (puerto.Output(pfUltimoEnvio)) {
        recepcion_ = limites;
        limiteTotal_ = pfPlataforma.Reloj() + limites.segundosTotales;
        extranos_ = Segundos(0);
        return true;
    }
    // No port at all counts as hung up, so no stage waits on it; it is not open.
    curso_.noSalio = pfFormulario.HayPuerto() && puerto.Colgado() ? FalloEscritura::LineaColgada
                     : !puerto.PortOpen()                         ? FalloEscritura::PuertoCerrado
                                                                  : FalloEscritura::NoTomada;
    // A server that could not serve (one that cannot open its own serial line)
    // may have said why before it closed: kept, without waiting, for the check.
    while (curso_.captura.size() < kMaxCaptura && puerto.InBufferCount() > 0)
        if (TomarCaracter(puerto) < 0) break;
    pfMotivoFallo = curso_.motivo = MotivoFallo::EscrituraFallida;
    return false;
}

short EnlaceFiscal::PFEsperaInicio() {
    pfRecibido.clear();
    PuertoSerie& puerto = Puerto();
    Instante plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarHasta(puerto, plazo);
        if (Vencido(plazo)) break;
        if (Cortada(puerto)) return Fallo(pfFalso, MotivoFallo::LineaColgada);
        switch (TomarCaracter(puerto)) {
            case STX:
                return pfVerdadero;
            case NAK:
                return Fallo(pfNak, MotivoFallo::Nak);
            case DC2:
                plazo += Segundos(1);
                break;
            case -1:
                break;
            default:
                // Noise before the start: drop whatever came with it. A device
                // that talks on its own stretches the wait only so far.
                PFVaciaEntrada();
                if (extranos_ + Segundos(1) <= recepcion_.estiramientoPorExtranos) {
                    extranos_ += Segundos(1);
                    plazo += Segundos(1);
                }
                break;
        }
    }
    return Fallo(pfFalso, MotivoVencido(plazo));
}

short EnlaceFiscal::PFLeePaquete() {
    PuertoSerie& puerto = Puerto();
    Instante plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarHasta(puerto, plazo);
        if (Vencido(plazo)) break;
        if (Cortada(puerto)) return Fallo(pfFalso, MotivoFallo::LineaColgada);
        while (puerto.InBufferCount() > 0) {
            const int c = TomarCaracter(puerto);
            switch (c) {
                case ETX:
                    return pfVerdadero;  // the checksum after it stays for the next stage
                case STX:
                    pfRecibido.clear();
                    return Fallo(pfNak, MotivoFallo::TramaInterrumpida);
                case DC2:
                    plazo += Segundos(1);
                    break;
                case NAK:
                case -1:
                    break;
                default:
                    if (pfRecibido.size() >= kMaxCuerpoRespuesta) {
                        pfRecibido.clear();
                        return Fallo(pfNak, MotivoFallo::RespuestaLarga);
                    }
                    pfRecibido += static_cast<char>(c);
                    break;
            }
            // A burst that never runs dry ends with the whole wait.
            if (pfPlataforma.Reloj() > limiteTotal_) break;
        }
    }
    return Fallo(pfFalso, MotivoVencido(plazo));
}

short EnlaceFiscal::PFControlaCRC() {
    Ceder(4);
    PuertoSerie& puerto = Puerto();
    std::string crc;
    int cuenta = 0;
    Instante plazo = NuevoPlazo();
    // The count is looked at only once the input runs dry, so anything that came in
    // the same burst as the four digits joins the checksum text and spoils it.
    while (!Vencido(plazo) && cuenta < 4) {
        EsperarHasta(puerto, plazo);
        if (Vencido(plazo)) return Fallo(pfFalso, MotivoVencido(plazo));
        if (Cortada(puerto)) return Fallo(pfFalso, MotivoFallo::LineaColgada);
        while (puerto.InBufferCount() > 0) {
            const int c = TomarCaracter(puerto);
            switch (c) {
                case STX:
                case NAK:
                case -1:
                    break;
                case ETX:
                    return Fallo(pfNak, MotivoFallo::TramaInterrumpida);
                case DC2:
                    plazo += Segundos(1);
                    break;
                default:
                    if (crc.size() < kMaxSuma) crc += static_cast<char>(c);
                    if (cuenta < 4) ++cuenta;
                    break;
            }
            if (pfPlataforma.Reloj() > limiteTotal_) break;
        }
    }

    if (pfRecibido.size() < 3) {
        if (recepcion_.mostrarCajas) PFMuestraError(kMsgStringCorto);
        return Fallo(pfFalso, MotivoFallo::RespuestaCorta);
    }
    const Veredicto veredicto = VerificarRespuesta(pfRecibido, crc, pfUltimoEnvio);
    if (veredicto == Veredicto::Aceptada) {
        curso_.estados = EstadosDeRespuesta(pfRecibido);
        PFProximaSecuencia("P");
        pfHuboRespuesta = true;
        return pfVerdadero;
    }
    if (veredicto == Veredicto::ComandoDistinto && !pfHuboRespuesta) PFProximaSecuencia("P");
    pfRecibido.clear();
    return Fallo(pfNak, MotivoDe(veredicto));
}

bool EnlaceFiscal::FueEco() const {
    // The status request's body is too short to pass for a reply, so the
    // stages call our own frame short, not an echo: the line shows it.
    return pfMotivoFallo == MotivoFallo::Eco ||
           (pfMotivoFallo == MotivoFallo::RespuestaCorta &&
            curso_.captura.find(pfUltimoEnvio) != std::string::npos);
}

Intercambio EnlaceFiscal::Intercambiar(int comando, const std::string& datos,
                                       const LimitesRecepcion& limites) {
    pfMotivoFallo = MotivoFallo::Ninguno;
    if (!Enviar(comando, datos, limites)) return curso_;
    for (;;) {
        Ceder(4);
        curso_.etapa = EtapaIntercambio::Inicio;
        short resultado = PFEsperaInicio();
        if (resultado == pfVerdadero) {
            Ceder(4);
            curso_.etapa = EtapaIntercambio::Cuerpo;
            resultado = PFLeePaquete();
        }
        if (resultado == pfVerdadero) {
            Ceder(4);
            curso_.etapa = EtapaIntercambio::Suma;
            resultado = PFControlaCRC();
        }
        // Every reply opens with the two status words; one that cannot be read
        // could hide an error, so the reply is refused as any other bad one.
        if (resultado == pfVerdadero) {
            curso_.etapa = EtapaIntercambio::Estado;
            if (!EstadoLegible(curso_.estados.impresora) || !EstadoLegible(curso_.estados.fiscal)) {
                pfRecibido.clear();
                resultado = Fallo(pfNak, MotivoFallo::EstadoIlegible);
            }
        }
        if (resultado == pfVerdadero) {
            curso_.aceptado = true;
            curso_.cuerpo = pfRecibido;
            break;
        }
        // A half-duplex line returns our own frame; the answer may follow.
        if (!limites.esperarTrasEco || !FueEco()) break;
        ++curso_.ecos;
    }
    curso_.motivo = pfMotivoFallo;
    return curso_;
}

bool EnlaceFiscal::PFEjecutaComando(int comando, short& camposEsperados) {
    Ceder(4);
    // One attempt only: a failed attempt always leaves the counter at 1, and the
    // frame is never sent a second time.
    const bool exito = Intercambiar(comando, pfCampos, limites_).aceptado;
    pfReintentos = exito ? 0 : 1;
    if (!exito) {
        if (ErrorDeProtocolo(pfMotivoFallo))
            MsgBox(kMsgErrorProtocolo, kTituloResultado);
        else
            MsgBox(kMsgErrorComunicacion, kTituloResultado);
    }

    if (camposEsperados <= 3) camposEsperados = 2;
    const int cuenta = camposEsperados;
    if (exito) {
        const std::string texto = pfRecibido + '\0';
        for (int i = 1; i <= cuenta + 1; ++i)
            pfRespuesta[i] = UPRN_sacarcampo(texto, static_cast<short>(i));
        pfRespuesta[0] = " " + std::to_string(cuenta + 1);
    } else {
        for (int i = 1; i <= cuenta; ++i) pfRespuesta[i] = " ";
        pfRespuesta[0] = "0";
        pfRespuesta[1].clear();
        pfRespuesta[2].clear();
        pfRespuesta[3].clear();
        MsgBox(kMsgResumenFallo, kTituloAplicacion);
    }
    return exito;
}

void EnlaceFiscal::AgregarCampo(const std::string& valor) {
    pfCampos += FS;
    pfCampos += valor;
}

void EnlaceFiscal::PFLimpiaCampos() {
    pfCampos.clear();
    pfRespuesta[0] = "0";
    for (int i = 1; i <= 7; ++i) pfRespuesta[i].clear();
}

std::string EnlaceFiscal::UPRN_sacarcampo(const std::string& texto, short n) {
    Ceder(1);
    if (n <= 0) {
        Ceder(1);
        MsgBox(kMsgCampoMenorQueUno, kTituloAplicacion);
        return kCampoErroneo;
    }
    // Positions are 0-based here; `busqueda` is where the next FS is looked for.
    short contador = 0;
    std::size_t inicio = 0;
    std::size_t busqueda = 0;
    while (busqueda + 1 < texto.size() && contador != n) {
        Ceder(1);
        const std::size_t fs = texto.find(FS, busqueda);
        if (fs == std::string::npos) break;
        ++contador;
        inicio = fs;
        busqueda = fs + 1;
    }
    Ceder(1);
    if (contador != n) return {};
    std::size_t fin = texto.find(FS, busqueda);
    if (fin == std::string::npos) fin = texto.find('\0', busqueda);
    if (fin == std::string::npos) {
        MsgBox(kMsgCampoSinFin, kTituloAplicacion);
        // Without an end marker the field runs to the end of the text: nothing is lost.
        fin = texto.size();
    }
    return texto.substr(inicio + 1, fin - inicio - 1);
}

}  // namespace cotelor
