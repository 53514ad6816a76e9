#pragma once

// The search for the printer: the connection check on each free port of a
// list, with each settings text asked for, until it answers or the list ends.
// The Puerto dialog's "Buscar" and `cotelor-cli buscar` both go through it;
// each gives its candidates, the check of one port and what it shows as the
// search goes, so what is passed over, what is tried and when it stops is
// decided in one place.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/commands/pfSondeo.h"

namespace cotelor {

// A port the search may ask, as examined before it starts.
struct CandidatoBusqueda {
    std::string puerto;  // as it is opened for the check
    bool libre = true;   // not free: passed over, never opened
    std::string motivo;  // not free: why (who holds it, it is missing...)
};

struct SalteoBusqueda {
    std::size_t candidato = 0;  // its place among the candidates
    std::string puerto;
    std::string motivo;
};

struct IntentoBusqueda {
    std::size_t candidato = 0;
    std::string puerto;
    std::string ajustes;
    ResultadoSondeo resultado;
};

struct PedidoBusqueda {
    std::vector<CandidatoBusqueda> candidatos;
    // Each settings text tried on each free port, in this order.
    std::vector<std::string> ajustes;
    // Ends at the first answer (the dialog); otherwise every free port and
    // every settings text is tried, so all that answer are found.
    bool hastaHallar = false;
    // The check of one port with one settings text (required).
    std::function<ResultadoSondeo(const std::string& puerto, const std::string& ajustes)> probar;

    // Told as the search goes, in candidate order; any may be left empty.
    std::function<void(const SalteoBusqueda&)> alSaltear;
    // Before the checks of a free port: the `numero`-th (from 1) of `libres`.
    std::function<void(const std::string& puerto, std::size_t numero, std::size_t libres)> alProbar;
    std::function<void(const IntentoBusqueda&)> alIntentar;
    // Asked after each port: a check in course is never cut, so a stop
    // takes effect between ports.
    std::function<bool()> detener;
};

struct ResultadoBusquedaImpresora {
    std::vector<CandidatoBusqueda> candidatos;
    std::vector<SalteoBusqueda> salteados;
    std::vector<IntentoBusqueda> intentos;
    std::vector<IntentoBusqueda> hallados;  // the tries that answered, in order
    std::size_t libres = 0;                 // free candidates
    std::size_t puertosProbados = 0;        // free ports whose checks were made
    bool detenida = false;                  // stopped when asked, after puertosProbados
};

// How many of the candidates are free, so that a search can say beforehand
// how many ports it will ask.
std::size_t PuertosLibres(const std::vector<CandidatoBusqueda>& candidatos);

ResultadoBusquedaImpresora BuscarImpresora(const PedidoBusqueda& pedido);

}  // namespace cotelor
