#include "cli/Consola.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <optional>

#include "platform/desktop/TextoVisible.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

bool EsTerminal(std::FILE* f) {
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

void PlataformaConsola::MostrarEspera(std::function<int()> avisosDeOcupada) {
    avisosDeOcupada_ = std::move(avisosDeOcupada);
}

// The wait is cut in slices of about a second, so the line can count; a slice
// that ends for lack of input is no early return, the rest is waited for.
void PlataformaConsola::EsperarEntrada(PuertoSerie& puerto, Segundos limite) {
    if (!avisosDeOcupada_) return PlataformaQt::EsperarEntrada(puerto, limite);
    if (!esperando_) {
        esperando_ = true;
        inicioEspera_ = std::chrono::steady_clock::now();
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
    const long long segundos = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - inicioEspera_)
                                   .count();
    const int avisos = avisosDeOcupada_();
    if (segundos == segundosDibujados_ && avisos == avisosDibujados_) return;
    segundosDibujados_ = segundos;
    avisosDibujados_ = avisos;
    std::string linea =
        "cotelor-cli: esperando la respuesta de la impresora: " + std::to_string(segundos) + " s";
    if (avisos > 0)
        linea += "; la impresora avisa que está ocupada (" + std::to_string(avisos) +
                 (avisos == 1 ? " aviso)" : " avisos)");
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

LineaConsola::LineaConsola(const Corrida& corrida, const std::string& direccion, bool traza,
                           std::optional<double> esperaMaxima)
    : puerto_(corrida.entorno.crearPuerto ? corrida.entorno.crearPuerto(direccion)
                                          : CrearPuerto(direccion, corrida.entorno.escalaReloj)),
      traza_(traza ? std::make_unique<PuertoTraza>(*puerto_, corrida.entorno.errores) : nullptr),
      plataforma(corrida.entorno.errores, corrida.entorno.escalaReloj),
      formulario(traza_ ? static_cast<PuertoSerie&>(*traza_) : *puerto_),
      enlace(formulario, plataforma),
      corrida_(corrida),
      direccion_(direccion),
      fin_([this] { Puerto().SetPortOpen(false); }) {
    if (esperaMaxima) {
        LimitesRecepcion limites = enlace.Limites();
        limites.segundosTotales = *esperaMaxima;
        enlace.FijarLimites(limites);
    }
}

Apertura LineaConsola::Abrir(const std::string& parametros) {
    // The settings are applied once, by the open itself, through the trace.
    const Apertura apertura = AbrirPuerto(formulario.prf_port(), parametros);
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
    return apertura;
}

}  // namespace cotelor
