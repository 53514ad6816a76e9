#include "cli/Consola.h"

#include <cstdio>
#include <optional>

#include "platform/desktop/TextoVisible.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

void PlataformaConsola::MsgBox(const std::string& texto, const std::string& titulo, Icono) {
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
