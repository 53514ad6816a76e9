#include "fiscal/link/pfComunicacion.h"

#include <algorithm>
#include <cmath>

namespace cotelor {

namespace {

constexpr std::size_t kMaxDatos = 2048;

// Next waiting byte as 0..255, or -1 if the port had nothing after all.
int TomarCaracter(PuertoSerie& puerto) {
    const std::string c = puerto.Input();
    return c.empty() ? -1 : static_cast<unsigned char>(c[0]);
}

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

void EnlaceFiscal::Ceder(int veces) {
    for (int i = 0; i < veces; ++i) pfPlataforma.DoEvents();
}

void EnlaceFiscal::MsgBox(const std::string& texto, const char* titulo) {
    pfPlataforma.MsgBox(texto, titulo, Icono::Ninguno);
}

// A stage gives up at the clock reading plus ten seconds, rounded to a whole
// second with halves to even, so 9.5 to 10.5 seconds after it began. The clock is
// monotonic, so no wait can straddle a midnight wrap.
double EnlaceFiscal::NuevoPlazo() {
    return std::nearbyint(pfPlataforma.Reloj() + 10.0);
}

bool EnlaceFiscal::Vencido(double plazo) {
    return pfPlataforma.Reloj() > plazo;
}

// Blocks (in the event loop, through the platform) until a byte is waiting, the
// line is hung up or the deadline has passed. A hung-up line is never waited on:
// nothing can wake that wait before the deadline.
void EnlaceFiscal::EsperarEntrada(PuertoSerie& puerto, double plazo) {
    while (puerto.InBufferCount() <= 0 && !puerto.Colgado() && !Vencido(plazo))
        pfPlataforma.EsperarEntrada(puerto, plazo - pfPlataforma.Reloj());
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

void EnlaceFiscal::PFVaciaEntrada() {
    PuertoSerie& puerto = Puerto();
    while (puerto.InBufferCount() > 0) {
        if (puerto.Input().empty()) break;
        pfPlataforma.DoEvents();
    }
}

void EnlaceFiscal::PFMuestraError(const std::string& mensaje) {
    MsgBox(mensaje, kTituloError);
}

bool EnlaceFiscal::PFEnviaPaquete(int comando, const std::string& datos) {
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
        pfMotivoFallo = MotivoFallo::ComandoRechazado;
        return false;
    }

    pfUltimoEnvio = ArmarTrama(PFProximaSecuencia("P"), comando, datos);
    // A port that is not open refuses the write at once; the exchange then reports
    // the communication error instead of waiting out a reply that cannot come.
    if (Puerto().Output(pfUltimoEnvio)) return true;
    pfMotivoFallo = MotivoFallo::EscrituraFallida;
    return false;
}

short EnlaceFiscal::PFEsperaInicio() {
    pfRecibido.clear();
    PuertoSerie& puerto = Puerto();
    double plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarEntrada(puerto, plazo);
        if (Vencido(plazo)) break;
        if (Cortada(puerto)) return Fallo(pfFalso, MotivoFallo::LineaColgada);
        switch (TomarCaracter(puerto)) {
            case STX:
                return pfVerdadero;
            case NAK:
                return Fallo(pfNak, MotivoFallo::Nak);
            case DC2:
                plazo += 1;
                break;
            case -1:
                break;
            default:
                // Noise before the start: drop whatever came with it.
                PFVaciaEntrada();
                plazo += 1;
                break;
        }
    }
    return Fallo(pfFalso, MotivoFallo::SinRespuesta);
}

short EnlaceFiscal::PFLeePaquete() {
    PuertoSerie& puerto = Puerto();
    double plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarEntrada(puerto, plazo);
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
                    plazo += 1;
                    break;
                case NAK:
                case -1:
                    break;
                default:
                    pfRecibido += static_cast<char>(c);
                    break;
            }
        }
    }
    return Fallo(pfFalso, MotivoFallo::SinRespuesta);
}

short EnlaceFiscal::PFControlaCRC() {
    Ceder(4);
    PuertoSerie& puerto = Puerto();
    std::string crc;
    int cuenta = 0;
    double plazo = NuevoPlazo();
    // The count is looked at only once the input runs dry, so anything that came in
    // the same burst as the four digits joins the checksum text and spoils it.
    while (!Vencido(plazo) && cuenta < 4) {
        EsperarEntrada(puerto, plazo);
        if (Vencido(plazo)) return Fallo(pfFalso, MotivoFallo::SinRespuesta);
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
                    plazo += 1;
                    break;
                default:
                    crc += static_cast<char>(c);
                    ++cuenta;
                    break;
            }
        }
    }

    if (pfRecibido.size() < 3) {
        PFMuestraError(kMsgStringCorto);
        return Fallo(pfFalso, MotivoFallo::RespuestaCorta);
    }
    const Veredicto veredicto = VerificarRespuesta(pfRecibido, crc, pfUltimoEnvio);
    if (veredicto == Veredicto::Aceptada) {
        PFProximaSecuencia("P");
        pfHuboRespuesta = true;
        return pfVerdadero;
    }
    if (veredicto == Veredicto::ComandoDistinto && !pfHuboRespuesta) PFProximaSecuencia("P");
    pfRecibido.clear();
    return Fallo(pfNak, MotivoDe(veredicto));
}

bool EnlaceFiscal::PFEjecutaComando(int comando, short& camposEsperados) {
    Ceder(4);
    pfReintentos = 0;
    pfMotivoFallo = MotivoFallo::Ninguno;
    bool errorComunicacion = true;
    bool errorProtocolo = true;
    bool exito = false;
    const auto fijar = [&](short resultado) {
        exito = resultado == pfVerdadero;
        errorComunicacion = resultado == pfFalso;
        errorProtocolo = resultado == pfNak;
    };

    // One attempt only: a failed attempt always leaves the counter at 1, and the
    // frame is never sent a second time.
    while (pfReintentos < 1 && (errorComunicacion || errorProtocolo) && !exito) {
        fijar(PFEnviaPaquete(comando, pfCampos) ? pfVerdadero : pfFalso);
        if (exito) {
            Ceder(4);
            fijar(PFEsperaInicio());
        }
        if (exito) {
            Ceder(4);
            fijar(PFLeePaquete());
        }
        if (exito) {
            Ceder(4);
            fijar(PFControlaCRC());
        }
        if (errorProtocolo) ++pfReintentos;
        if (errorComunicacion) ++pfReintentos;
        if (errorComunicacion) MsgBox(kMsgErrorComunicacion, kTituloResultado);
        if (errorProtocolo) MsgBox(kMsgErrorProtocolo, kTituloResultado);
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
