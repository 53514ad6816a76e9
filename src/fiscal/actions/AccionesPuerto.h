#pragma once

// What both front ends do with a port, in one place below them: the window
// and its Puerto dialog, and cotelor-cli, call these and only show what comes
// back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/commands/Busqueda.h"
#include "fiscal/commands/pfComandos.h"
#include "fiscal/commands/pfSondeo.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"

namespace cotelor {

// The port of one run: --puerto read once, else the workstation's saved choice,
// else the first serial port.
struct PuertoDeCorrida {
    // What was chosen and where from; its value when it can be used.
    PuertoElegido elegido;
    // The address as the command line names it (Texto(); a text that could
    // not be read made absolute all the same).
    std::string nombre;
    // A --puerto text that cannot be an address (Spanish): nothing may be sent.
    std::string errorOpcion;

    // Why nothing may be sent, as the exit status: a --puerto text that
    // cannot be an address (kSalidaUso), a saved choice that cannot work
    // (kSalidaConfiguracion); 0 when the port may be used.
    int Salida() const;
};

// `opcion`: --puerto as given. A broken saved choice is never replaced by a
// guess (ElegirPuerto).
PuertoDeCorrida ElegirPuertoDeCorrida(const std::optional<std::string>& opcion,
                                      const EleccionPuerto& eleccion);

// The search's candidates from ports as examined: one that would not open now
// (another program holds it, it is missing...) is passed over, its state in
// words as the reason.
std::vector<CandidatoBusqueda> CandidatosDeBusqueda(const std::vector<InfoPuerto>& puertos);

// The ports a search goes through, each examined: the ones named, each read
// once (a name refused as an address is still looked at as a device's), or
// every one the system lists.
std::vector<InfoPuerto> PuertosParaBuscar(const std::vector<LecturaDireccion>& nombrados);

// What one connection check came to: the open, and the verdict (the open's
// reason when it did not open: nothing was sent).
struct PruebaPuerto {
    Apertura apertura;
    ResultadoSondeo resultado;
};

// The connection check of one port with one settings text: opens the port the
// link talks through (AbrirPuerto), tells `alAbrir` what the open came to
// before anything is sent, sends the status request (PFSondeaEstado) and
// closes `puerto`, the port itself, so a trace between them does not note the
// close.
PruebaPuerto ProbarPuerto(EnlaceFiscal& enlace, PuertoSerie& puerto, const std::string& ajustes,
                          const std::function<void(const Apertura&)>& alAbrir = {});

// One audit request as it goes on the wire: which report, its range and type.
struct PedidoAuditoria {
    bool porFechas = true;  // PFCierresPorFecha; else PFCierresPorNumero
    std::string desde;
    std::string hasta;
    std::string tipo;
};

// What one audit request came to: the open, and the command's result.
struct PedidoHecho {
    Apertura apertura;
    ResultadoComando resultado;
};

// An audit request on the link's port: opens it with the settings text
// (AbrirPuerto; `abrir`, when given, is the front end's own open instead),
// tells `alAbrir` what the open came to before anything is sent, and sends the
// command. After an open that failed the command still runs and fails as on a
// closed port, nothing going out, so the boxes say so as they always did. The
// port is left as the command leaves it: the front end lets go of it.
PedidoHecho PedirAuditoria(EnlaceFiscal& enlace, const std::string& ajustes,
                           const PedidoAuditoria& pedido,
                           const std::function<void(const Apertura&)>& alAbrir = {},
                           const std::function<Apertura()>& abrir = {});

}  // namespace cotelor
