#include "platform/ports/AbrirPuerto.h"

#include <exception>

namespace cotelor {

namespace {

// A step of the open that threw: its words are kept, and the open goes on.
void Anotar(Apertura& a, const char* paso, const std::exception& e) {
    if (!a.detalle.empty()) a.detalle += "; ";
    a.detalle += std::string(paso) + ": " + e.what();
}

}  // namespace

Apertura AbrirPuerto(PuertoSerie& puerto, const std::string& ajustes) {
    Apertura a;
    try {
        a.ajustesAceptados = puerto.Settings(ajustes);  // refused: the previous ones stay
    } catch (const std::exception& e) {
        Anotar(a, "ajustes", e);
    }
    bool estaba = false;
    try {
        estaba = puerto.PortOpen();
    } catch (const std::exception& e) {
        Anotar(a, "estado", e);  // an unreadable state counts as closed
    }
    if (estaba) {
        try {
            puerto.SetPortOpen(false);
        } catch (const std::exception& e) {
            Anotar(a, "cierre", e);
        }
    }
    const std::string pasos = a.detalle;
    ResultadoApertura abierta;
    try {
        abierta = puerto.SetPortOpen(true);
    } catch (const std::exception& e) {
        Anotar(a, "apertura", e);
        static_cast<MotivoApertura&>(a) = {FalloApertura::Otro, std::nullopt,
                                           "el componente del puerto falló al abrirlo", a.detalle};
        return a;
    }
    a.abierto = abierta.abierto;
    if (!a.abierto) {
        // The reason comes with the open that failed; a port that gave none still failed.
        static_cast<MotivoApertura&>(a) = abierta;
        if (a.fallo == FalloApertura::Ninguno) a.fallo = FalloApertura::Otro;
        if (a.texto.empty()) a.texto = "el puerto no dijo por qué";
        if (!pasos.empty()) a.detalle = a.detalle.empty() ? pasos : a.detalle + "; " + pasos;
        return a;
    }
    if (puerto.LineaPropia()) a.enVigor = puerto.AjustesEnVigor();
    const std::optional<Parametros> pedidos = LeerParametros(ajustes);
    a.ajustesTomados = a.ajustesAceptados && (!a.enVigor || (pedidos && *pedidos == *a.enVigor));
    return a;
}

std::string DispositivoPorDefecto() {
    return COTELOR_PUERTO_POR_DEFECTO;
}

}  // namespace cotelor
