#include "cli/Consola.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/desktop/TextoVisible.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/AbrirPuerto.h"

namespace cotelor {

namespace {

// Columns the text takes: one per character (the waiting line's own words
// and numbers, none wide).
std::size_t Columnas(const std::string& texto) {
    return static_cast<std::size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The text cut to `columnas`, its end marked when something was cut.
std::string Recortar(const std::string& texto, std::size_t columnas) {
    if (Columnas(texto) <= columnas) return texto;
    if (columnas == 0) return {};
    std::string corto;
    std::size_t tomadas = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const bool empieza = (static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80;
        if (empieza && ++tomadas == columnas) break;
        corto += texto[i];
    }
    return corto + "…";
}

}  // namespace

void PlataformaConsola::MostrarEspera(std::function<int()> avisosDeOcupada) {
    avisosDeOcupada_ = std::move(avisosDeOcupada);
}

// The wait is cut in slices of about a second, so the line can count; a slice
// that ends for lack of input is no early return, the rest is waited for.
void PlataformaConsola::EsperarEntrada(PuertoSerie& puerto, Segundos limite) {
    if (!avisosDeOcupada_) return PlataformaQt::EsperarEntrada(puerto, limite);
    if (!esperando_) {
        esperando_ = true;
        inicioEspera_ = Reloj();
        dibujadaEn_.reset();
        segundosDibujados_ = -1;
        avisosDibujados_ = -1;
    }
    const Segundos tajada(Escala());
    while (limite.count() > 0) {
        DibujarEspera();
        const Segundos esta = std::min(limite, tajada);
        PlataformaQt::EsperarEntrada(puerto, esta);
        if (puerto.InBufferCount() > 0 || puerto.Colgado()) break;
        limite -= esta;
    }
    DibujarEspera();
}

void PlataformaConsola::DibujarEspera() {
    // A printer may send a busy notice every millisecond: each rewrite is
    // bytes for the terminal to draw, so a few a second are enough.
    const Instante ahora = Reloj();
    if (dibujadaEn_ && ahora - *dibujadaEn_ < kIntervaloEspera) return;
    const auto segundos = static_cast<long long>((ahora - inicioEspera_).count());
    const int avisos = avisosDeOcupada_();
    if (segundos == segundosDibujados_ && avisos == avisosDibujados_) return;
    dibujadaEn_ = ahora;
    segundosDibujados_ = segundos;
    avisosDibujados_ = avisos;
    const std::string tiempo = std::to_string(segundos) + " s";
    const std::string cuantos = std::to_string(avisos) + (avisos == 1 ? " aviso)" : " avisos)");
    // The whole line, then shorter ones for a narrower terminal.
    const std::string formas[] = {
        "cotelor-cli: Esperando la respuesta de la impresora: " + tiempo +
            (avisos > 0 ? "; la impresora avisa que está ocupada (" + cuantos : ""),
        "Esperando a la impresora: " + tiempo +
            (avisos > 0 ? "; avisa que está ocupada (" + cuantos : ""),
        "Esperando: " + tiempo + (avisos > 0 ? "; ocupada (" + cuantos : ""),
    };
    // One column short of the terminal's width: a line that reaches its edge
    // wraps on some terminals, and each rewrite would scroll a new row.
    const auto ancho = static_cast<std::size_t>(std::max(AnchoDeTerminal(errores_) - 1, 0));
    const auto cabe = std::find_if(std::begin(formas), std::end(formas),
                                   [ancho](const std::string& f) { return Columnas(f) <= ancho; });
    const std::string linea = Recortar(cabe != std::end(formas) ? *cabe : formas[2], ancho);
    // Back to the start of the line and clear it: one line, rewritten in place.
    std::fprintf(errores_, "\r\x1b[K%s", linea.c_str());
    std::fflush(errores_);
}

void PlataformaConsola::TerminarEspera() {
    if (!esperando_) return;
    esperando_ = false;
    std::fputs("\r\x1b[K", errores_);
    std::fflush(errores_);
}

void PlataformaConsola::MsgBox(const std::string& texto, const std::string& titulo, Icono) {
    TerminarEspera();
    // A box's own line break is CR (or CR LF); anything else of control in it
    // came from outside and is shown escaped.
    std::string lineas, linea;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != CR) {
            linea += texto[i];
            continue;
        }
        if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        lineas += TextoVisible(linea) + '\n';
        linea.clear();
    }
    lineas += TextoVisible(linea);
    std::fprintf(errores_, "%s\n%s\n\n", TextoVisible(titulo).c_str(), lineas.c_str());
    std::fflush(errores_);
    cajas_.push_back({titulo, texto});
}

LineaConsola::LineaConsola(const Corrida& corrida, const DireccionPuerto& direccion, bool traza,
                           std::optional<Segundos> esperaMaxima)
    : puerto_(corrida.entorno.crearPuerto ? corrida.entorno.crearPuerto(direccion)
                                          : CrearPuerto(direccion, corrida.entorno.escalaReloj)),
      traza_(traza ? std::make_unique<PuertoTraza>(*puerto_, corrida.entorno.errores) : nullptr),
      plataforma(corrida.entorno.errores, corrida.entorno.escalaReloj),
      formulario(traza_ ? static_cast<PuertoSerie&>(*traza_) : *puerto_),
      enlace(formulario, plataforma),
      corrida_(corrida),
      direccion_(direccion.Texto()) {
    if (esperaMaxima) {
        LimitesRecepcion limites = enlace.Limites();
        limites.segundosTotales = *esperaMaxima;
        enlace.FijarLimites(limites);
    }
    // Told to end mid-request, the port is let go of first (lock file, flock,
    // exclusive open), so the billing program finds it free, and the terminal
    // is left with no half-drawn line.
    if (AlInterrumpir* fin = corrida_.alInterrumpir) {
        fin->soltar = [this] {
            Puerto().SetPortOpen(false);
            plataforma.TerminarEspera();
        };
        fin->tramaEnviada = [this] { return enlace.TramasEntregadas() > 0; };
    }
}

LineaConsola::~LineaConsola() {
    if (AlInterrumpir* fin = corrida_.alInterrumpir) {
        fin->soltar = nullptr;
        fin->tramaEnviada = nullptr;
    }
}

void LineaConsola::Decir(const std::string& parametros, const Apertura& apertura) const {
    if (!apertura.ajustesAceptados)
        corrida_.Avisar("aviso: parámetros de línea rechazados: \"" + parametros +
                        "\"; se usan \"" + kParametrosPorDefecto + "\"");
    // A serial line may open and keep what it can do instead of what was asked.
    if (apertura.abierto && apertura.enVigor) {
        const std::optional<Parametros> pedidos = LeerParametros(parametros);
        if (pedidos && !(*pedidos == *apertura.enVigor))
            corrida_.Avisar("aviso: la línea no toma los parámetros \"" + parametros +
                            "\"; siguen \"" + TextoDeParametros(*apertura.enVigor) + "\"");
    }
    if (!apertura.abierto)
        corrida_.Decir("no se pudo abrir el puerto " + direccion_ + ": " + apertura.texto +
                       "; no se envió nada a la impresora");
}

}  // namespace cotelor
