#pragma once

#include "cli/Argumentos.h"
#include "cli/Comun.h"
#include "cli/Registro.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/ports/EleccionPuerto.h"

namespace cotelor {

// cotelor-cli fechas | numeros: one audit request, in named steps: the port
// asked for, the values checked, the port opened, the command, the report. The
// log's line for it is filled in `pedido` as the steps go.
int Pedido(Corrida& corrida, const Argumentos& a, PedidoRegistrado& pedido);

// Where a request goes: --simulador, --puerto, the workstation's saved choice
// (broken: the error, never a guess) or the first serial port.
PuertoElegido PuertoPedido(const Corrida& corrida, const Argumentos& a);

// "none", "timeout", "nak"...: why an exchange failed, in the words of --json.
std::string ClaveMotivo(MotivoFallo motivo);

}  // namespace cotelor
