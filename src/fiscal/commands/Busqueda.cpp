/*
 * Runs the printer search over candidates the caller has already examined, using the caller's
 * check for each port and settings text. Busy candidates are recorded and skipped. Each free port
 * gets one check per settings text, and every answering try is kept. Callbacks report progress in
 * candidate order. The loop stops at the first answer when hastaHallar is set, or between ports
 * when detener says so.
 */
#include "fiscal/commands/Busqueda.h"

namespace cotelor {

std::size_t PuertosLibres(const std::vector<CandidatoBusqueda>& candidatos) {
    std::size_t libres = 0;
    for (const CandidatoBusqueda& c : candidatos)
        if (c.libre) ++libres;
    return libres;
}

ResultadoBusquedaImpresora BuscarImpresora(const PedidoBusqueda& pedido) {
    ResultadoBusquedaImpresora r;
    r.candidatos = pedido.candidatos;
    // Counted before the loop so alProbar can say "port n of libres" from the first port on.
    r.libres = PuertosLibres(pedido.candidatos);
    for (std::size_t i = 0; i < pedido.candidatos.size(); ++i) {
        const CandidatoBusqueda& c = pedido.candidatos[i];
        // A port another program holds is passed over: searching asks every
        // free port, and never a busy one.
        if (!c.libre) {
            r.salteados.push_back(SalteoBusqueda{i, c.puerto, c.motivo});
            if (pedido.alSaltear) pedido.alSaltear(r.salteados.back());
            continue;
        }
        ++r.puertosProbados;
        if (pedido.alProbar) pedido.alProbar(c.puerto, r.puertosProbados, r.libres);
        bool hallado = false;
        for (const std::string& ajustes : pedido.ajustes) {
            IntentoBusqueda intento{i, c.puerto, ajustes, {}};
            intento.resultado = pedido.probar(c.puerto, ajustes);
            r.intentos.push_back(intento);
            if (pedido.alIntentar) pedido.alIntentar(r.intentos.back());
            if (intento.resultado.veredicto == VeredictoSondeo::Responde) {
                r.hallados.push_back(std::move(intento));
                hallado = true;
                if (pedido.hastaHallar) break;
            }
        }
        // The inner break leaves only the settings loop; this one ends the port loop too, so no
        // later port is opened.
        if (hallado && pedido.hastaHallar) break;
        if (pedido.detener && pedido.detener()) {
            r.detenida = true;
            break;
        }
    }
    return r;
}

}  // namespace cotelor
