/*
 * Port steps shared by the front ends: choosing a run's port, turning examined ports into search
 * candidates, picking which ports to examine, the connection check and the audit request. Each
 * returns a plain result struct. The check and the request pass the open's outcome to alAbrir
 * before anything is sent, so a caller can show it first.
 */
#include "fiscal/actions/AccionesPuerto.h"

#include "platform/interfaces/Salidas.h"

namespace cotelor {

// The --puerto error is checked first, so a bad option text gives kSalidaUso even when elegido
// also carries an error.
int PuertoDeCorrida::Salida() const {
    if (!errorOpcion.empty()) return kSalidaUso;
    if (!elegido.error.isEmpty()) return kSalidaConfiguracion;
    return 0;
}

PuertoDeCorrida ElegirPuertoDeCorrida(const std::optional<std::string>& opcion,
                                      const EleccionPuerto& eleccion) {
    PuertoDeCorrida corrida;
    if (opcion) {
        LecturaDireccion leida = LeerDireccion(*opcion);
        corrida.nombre = leida.nombre;
        // --puerto does not read the saved choice, even when it is refused.
        if (!leida) {
            // The raw text is kept as the address with no value, so the run can still name what
            // was refused.
            corrida.elegido = {*opcion, std::nullopt, OrigenPuerto::Opcion, {}};
            corrida.errorOpcion = leida.error;
            return corrida;
        }
        corrida.elegido = ElegirPuerto(leida.direccion, eleccion);
        return corrida;
    }
    // Without --puerto, ElegirPuerto decides from the saved choice alone.
    corrida.elegido = ElegirPuerto(std::nullopt, eleccion);
    // A broken choice is named by its saved text, made absolute like any.
    corrida.nombre = corrida.elegido.valor ? corrida.elegido.valor->Texto()
                                           : LeerDireccion(corrida.elegido.direccion).nombre;
    return corrida;
}

std::vector<CandidatoBusqueda> CandidatosDeBusqueda(const std::vector<InfoPuerto>& puertos) {
    std::vector<CandidatoBusqueda> candidatos;
    for (const InfoPuerto& p : puertos)
        candidatos.push_back(CandidatoBusqueda{p.ruta.toStdString(),
                                               p.estado == FalloApertura::Ninguno,
                                               TextoEstado(p).toStdString()});
    return candidatos;
}

std::vector<InfoPuerto> PuertosParaBuscar(const std::vector<LecturaDireccion>& nombrados) {
    // An empty list means nothing was named, so every port the system lists is examined instead.
    if (nombrados.empty()) return ListarPuertos();
    std::vector<InfoPuerto> puertos;
    for (const LecturaDireccion& d : nombrados) puertos.push_back(ExaminarPuerto(d));
    return puertos;
}

PruebaPuerto ProbarPuerto(EnlaceFiscal& enlace, PuertoSerie& puerto, const std::string& ajustes,
                          const std::function<void(const Apertura&)>& alAbrir) {
    PruebaPuerto p;
    p.apertura = AbrirPuerto(enlace.Puerto(), ajustes);
    if (alAbrir) alAbrir(p.apertura);
    if (!p.apertura.abierto) {
        // Nothing was sent, so the verdict comes from the open's reason alone and the port is left
        // untouched.
        p.resultado = SondeoSinApertura(p.apertura);
        return p;
    }
    p.resultado = PFSondeaEstado(enlace);
    // Only reached after a successful open; closing here keeps the port from staying held between
    // checks.
    puerto.SetPortOpen(false);
    return p;
}

PedidoHecho PedirAuditoria(EnlaceFiscal& enlace, const std::string& ajustes,
                           const PedidoAuditoria& pedido,
                           const std::function<void(const Apertura&)>& alAbrir,
                           const std::function<Apertura()>& abrir) {
    PedidoHecho h;
    // When the front end gives its own open, the settings text is not used for opening.
    h.apertura = abrir ? abrir() : AbrirPuerto(enlace.Puerto(), ajustes);
    if (alAbrir) alAbrir(h.apertura);
    h.resultado = pedido.porFechas
                      ? PFCierresPorFecha(enlace, pedido.desde, pedido.hasta, pedido.tipo)
                      : PFCierresPorNumero(enlace, pedido.desde, pedido.hasta, pedido.tipo);
    return h;
}

}  // namespace cotelor
