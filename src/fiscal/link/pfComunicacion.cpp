#include "pfComunicacion.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace cotelor {

short pfNumeroSecuencia = 0;
bool pfHuboRespuesta = false;
short pfReintentos = 0;

namespace {

constexpr std::size_t kMaxDatos = 2048;
constexpr const char* kTituloError = "* *  E R R O R  * *";
constexpr const char* kTituloResultado = "-----Resultado ----";

Plataforma& LaPlataforma() {
    if (pfPlataforma == nullptr)
        throw std::logic_error("el enlace fiscal no tiene plataforma asignada");
    return *pfPlataforma;
}

PuertoSerie& Puerto() {
    if (pfFormulario == nullptr)
        throw std::logic_error("el enlace fiscal no tiene formulario asignado");
    return pfFormulario->prf_port();
}

void Ceder(int veces) {
    for (int i = 0; i < veces; ++i) LaPlataforma().DoEvents();
}

void MsgBox(const std::string& texto, const char* titulo) {
    LaPlataforma().MsgBox(texto, titulo, Icono::Ninguno);
}

// A stage gives up at the clock reading plus ten seconds, rounded to a whole
// second with halves to even, so 9.5 to 10.5 seconds after it began. The clock is
// monotonic, so no wait can straddle a midnight wrap.
double NuevoPlazo() {
    return std::nearbyint(LaPlataforma().Reloj() + 10.0);
}

bool Vencido(double plazo) {
    return LaPlataforma().Reloj() > plazo;
}

// Blocks (in the event loop, through the platform) until a byte is waiting or the
// deadline has passed.
void EsperarEntrada(PuertoSerie& puerto, double plazo) {
    while (puerto.InBufferCount() <= 0 && !Vencido(plazo))
        LaPlataforma().EsperarEntrada(puerto, plazo - LaPlataforma().Reloj());
}

// Next waiting byte as 0..255, or -1 if the port had nothing after all.
int TomarCaracter(PuertoSerie& puerto) {
    const std::string c = puerto.Input();
    return c.empty() ? -1 : static_cast<unsigned char>(c[0]);
}

short ResultadoDe(bool ok) {
    return ok ? pfVerdadero : pfFalso;
}

}  // namespace

std::string ChecksumTexto(const std::string& texto) {
    // Summed wide and written as the last four hex digits, so a long frame wraps
    // modulo 65536 instead of overflowing a 16-bit sum.
    std::uint64_t suma = 0;
    for (unsigned char c : texto) suma += c;
    char digitos[5];
    std::snprintf(digitos, sizeof digitos, "%04X", static_cast<unsigned>(suma & 0xFFFFu));
    return digitos;
}

std::string PFCalculaCRC(const std::string& texto) {
    if (texto.size() < 3) {
        PFMuestraError(" String muy Corto ");
        return {};
    }
    return ChecksumTexto(texto);
}

short PFProximaSecuencia(const std::string& modo) {
    if (pfNumeroSecuencia == 0) {
        const int salto = std::min(19, static_cast<int>(20.0 * LaPlataforma().Rnd()));
        pfNumeroSecuencia = static_cast<short>(32 + salto);
    }
    if (modo == "P" || modo == "p") ++pfNumeroSecuencia;
    if (pfNumeroSecuencia > 127) pfNumeroSecuencia = 32;
    return pfNumeroSecuencia;
}

void PFVaciaEntrada() {
    PuertoSerie& puerto = Puerto();
    while (puerto.InBufferCount() > 0) {
        if (puerto.Input().empty()) break;
        LaPlataforma().DoEvents();
    }
}

void PFMuestraError(const std::string& mensaje) {
    MsgBox(mensaje, kTituloError);
}

bool PFEnviaPaquete(int comando, const std::string& datos) {
    bool rechazado = false;
    // A code outside 0..127 would go out as some other byte; a negative one is
    // refused with the same box as one that is too large.
    if (comando < 0 || comando > 127) {
        MsgBox(" Valor de Comando muy Grande", kTituloAplicacion);
        rechazado = true;
    }
    if (datos.size() > kMaxDatos) {
        MsgBox("String de Datos demasiado grande- Verifique ", kTituloAplicacion);
        rechazado = true;
    }
    if (!datos.empty() && datos.front() != FS) {
        MsgBox(
            "El string a ENVIAR debe tener un limitador en el Primer Caracter para ser "
            "interpretado por el Impresor Fiscal ",
            kTituloAplicacion);
        rechazado = true;
    }
    if (rechazado) return false;

    std::string trama;
    trama.reserve(datos.size() + 8);
    trama += STX;
    trama += static_cast<char>(PFProximaSecuencia("P"));
    trama += static_cast<char>(comando);
    trama += datos;
    trama += ETX;
    trama += PFCalculaCRC(trama);
    pfUltimoEnvio = trama;
    // A port that is not open refuses the write at once; the exchange then reports
    // the communication error instead of waiting out a reply that cannot come.
    return Puerto().Output(trama);
}

short PFEsperaInicio() {
    pfRecibido.clear();
    PuertoSerie& puerto = Puerto();
    double plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarEntrada(puerto, plazo);
        if (Vencido(plazo)) return pfFalso;
        switch (TomarCaracter(puerto)) {
            case STX:
                return pfVerdadero;
            case NAK:
                return pfNak;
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
    return pfFalso;
}

short PFLeePaquete() {
    PuertoSerie& puerto = Puerto();
    double plazo = NuevoPlazo();
    while (!Vencido(plazo)) {
        EsperarEntrada(puerto, plazo);
        if (Vencido(plazo)) return pfFalso;
        while (puerto.InBufferCount() > 0) {
            const int c = TomarCaracter(puerto);
            switch (c) {
                case ETX:
                    return pfVerdadero;  // the checksum after it stays for the next stage
                case STX:
                    pfRecibido.clear();
                    return pfNak;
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
    return pfFalso;
}

short PFControlaCRC() {
    Ceder(4);
    PuertoSerie& puerto = Puerto();
    std::string crc;
    int cuenta = 0;
    double plazo = NuevoPlazo();
    // The count is looked at only once the input runs dry, so anything that came in
    // the same burst as the four digits joins the checksum text and spoils it.
    while (!Vencido(plazo) && cuenta < 4) {
        EsperarEntrada(puerto, plazo);
        if (Vencido(plazo)) return pfFalso;
        while (puerto.InBufferCount() > 0) {
            const int c = TomarCaracter(puerto);
            switch (c) {
                case STX:
                case NAK:
                case -1:
                    break;
                case ETX:
                    return pfNak;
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
        PFMuestraError(" String muy Corto ");
        return pfFalso;
    }
    short resultado;
    const std::string esperado = ChecksumTexto(STX + pfRecibido + ETX);
    // The body of the frame we sent: sequence, command and data, between STX and ETX.
    const std::string enviado = pfUltimoEnvio.size() >= 6
                                    ? pfUltimoEnvio.substr(1, pfUltimoEnvio.size() - 6)
                                    : std::string();
    if (crc != esperado) {
        resultado = pfNak;
    } else if (pfUltimoEnvio.size() < 3 || pfRecibido[0] != pfUltimoEnvio[1]) {
        resultado = pfNak;
    } else if (pfRecibido[1] != pfUltimoEnvio[2]) {
        if (!pfHuboRespuesta) PFProximaSecuencia("P");
        resultado = pfNak;
    } else if (pfRecibido == enviado) {
        // Our own frame came back (a shorted line, a loopback plug, a modem in echo
        // mode). A printer's answer carries its status words, so it is never this.
        resultado = pfNak;
    } else {
        PFProximaSecuencia("P");
        pfHuboRespuesta = true;
        resultado = pfVerdadero;
    }
    if (resultado == pfNak) pfRecibido.clear();
    return resultado;
}

bool PFEjecutaComando(int comando, short& camposEsperados) {
    Ceder(4);
    pfReintentos = 0;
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
        fijar(ResultadoDe(PFEnviaPaquete(comando, pfCampos)));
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
        if (errorComunicacion)
            MsgBox(" Hay error de Comunicacion. Puede ser un Time OUT", kTituloResultado);
        if (errorProtocolo)
            MsgBox(" Hay error en Protocolo, Se debe retransmitir ", kTituloResultado);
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
        MsgBox(std::string("ERROR de COMUNICACION con la Impresora Fiscal") + CR + CR +
                   "Revise las conecciones, si el equipo esta encendido y si usa la puerta serie "
                   "correcta.",
               kTituloAplicacion);
    }
    return exito;
}

void PFLimpiaCampos() {
    pfCampos.clear();
    pfRespuesta[0] = "0";
    for (int i = 1; i <= 7; ++i) pfRespuesta[i].clear();
}

std::string UPRN_sacarcampo(const std::string& texto, short n) {
    Ceder(1);
    if (n <= 0) {
        Ceder(1);
        MsgBox("ERROR. You want a field below field number 1", kTituloAplicacion);
        return "ERROR get a field";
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
        MsgBox("Error en UPRN_sacarcampo - No hallo el fin del String ", kTituloAplicacion);
        // Without an end marker the field runs to the end of the text: nothing is lost.
        fin = texto.size();
    }
    return texto.substr(inicio + 1, fin - inicio - 1);
}

void PFReiniciarEstado() {
    pfNumeroSecuencia = 0;
    pfHuboRespuesta = false;
    pfReintentos = 0;
    pfCampos.clear();
    pfUltimoEnvio.clear();
    pfRecibido.clear();
    pfRespuesta.Vaciar();
}

}  // namespace cotelor
