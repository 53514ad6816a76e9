#pragma once

#include <memory>
#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// A port's address as the user writes it: a serial device ("/dev/ttyUSB0", a
// stable "/dev/serial/by-id/..." name, a short name "ttyS0", "COM3") or a
// network address ("tcp://EQUIPO:PUERTO"). Empty when the text can be used,
// else a Spanish sentence saying what is wrong with it and the form to use. A
// "HOST:PORT" without "tcp://" is refused: taken as a device it could never
// open.
std::string ValidarDireccion(const std::string& direccion);

// The address as the port is checked and opened: a short device name under
// /dev ("ttyS0" is "/dev/ttyS0", as the system's port list names it), another
// relative path made absolute from the current folder ("./ttyUSB0"); a tcp://
// address, and a Windows port name ("COM3"), as written.
std::string RutaDelDispositivo(const std::string& direccion);

// The port for an address: PuertoTcp for "tcp://", the serial port of this
// build (CrearPuertoSerie) for anything else, by RutaDelDispositivo.
// `escala` runs a network port's connection deadline faster (tests).
// std::invalid_argument for an address ValidarDireccion refuses.
std::unique_ptr<PuertoSerie> CrearPuerto(const std::string& direccion, double escala = 1.0);

}  // namespace cotelor
