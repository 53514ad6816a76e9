#pragma once

#include <optional>

#include "cli/Argumentos.h"
#include "cli/Comun.h"
#include "cli/Registro.h"
#include "fiscal/actions/AccionesPuerto.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/ports/EleccionPuerto.h"
#include "simulator/SimuladorIncorporado.h"

namespace cotelor {

// cotelor-cli fechas | numeros: one audit request, in named steps: the port
// asked for, the values checked, the port opened, the command, the report. The
// log's line for it is filled in `pedido` as the steps go.
int Pedido(Corrida& corrida, const Argumentos& a, PedidoRegistrado& pedido);

// The workstation's saved port choice, in the run's folders (the usual ones
// when it names none).
EleccionPuerto EleccionDeLaEstacion(const EntornoCli& entorno);

// Where a request goes: --simulador, else ElegirPuertoDeCorrida (--puerto, the
// workstation's saved choice, broken: the error, never a guess, or the first
// serial port).
PuertoDeCorrida PuertoPedido(const Corrida& corrida, const Argumentos& a);

// The refusals every command that reaches the printer makes before anything
// is sent, said on the console and in the JSON: a --puerto text that cannot be
// an address (64), and a saved choice that cannot work (78). The exit code, or
// nothing when the port may be used.
std::optional<int> RechazarPuerto(const Corrida& corrida, const PuertoDeCorrida& puerto);

// The address a port that may be used is opened at: the one chosen, or, for
// --simulador, the device of the built-in simulator, started in `simulador`.
// Nothing when the simulator did not start, which is said on the console.
std::optional<DireccionPuerto> DireccionParaEnviar(const Corrida& corrida,
                                                   const PuertoDeCorrida& puerto,
                                                   SimuladorIncorporado& simulador);

}  // namespace cotelor
