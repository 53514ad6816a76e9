#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/interfaces/PuertoSerie.h"
#include "platform/network/DireccionTcp.h"

namespace cotelor {

struct LecturaDireccion;

// A port's address, read once from the text the user wrote (LeerDireccion):
// a serial device ("/dev/ttyUSB0", a stable "/dev/serial/by-id/..." name, a
// short name "ttyS0", "COM3") or a network address ("tcp://EQUIPO:PUERTO").
// Everything after the reading takes this value: nothing below makes a name
// absolute or parses it again.
class DireccionPuerto {
  public:
    // The address as the port is checked and opened, and as the command line
    // names it: a short device name under /dev ("ttyS0" is "/dev/ttyS0", as
    // the system's port list names it), another relative path made absolute
    // from the current folder ("./ttyUSB0"); a tcp:// address, and a Windows
    // port name ("COM3"), as written.
    const std::string& Texto() const { return texto_; }
    // As the user wrote it: what the window shows and what a save keeps.
    const std::string& Escrito() const { return escrito_; }
    // The host and port of a network address; nullopt for a serial device.
    const std::optional<DireccionTcp>& Red() const { return red_; }
    bool EsRed() const { return red_.has_value(); }

    friend bool operator==(const DireccionPuerto&, const DireccionPuerto&) = default;

  private:
    // Only LeerDireccion makes one.
    DireccionPuerto() = default;
    friend LecturaDireccion LeerDireccion(const std::string& texto);
    std::string escrito_;
    std::string texto_;
    std::optional<DireccionTcp> red_;
};

// What LeerDireccion made of a text: the address, or why it cannot be one.
struct LecturaDireccion {
    std::optional<DireccionPuerto> direccion;
    // Empty when the text can be used, else a Spanish sentence saying what is
    // wrong with it and the form to use.
    std::string error;
    // The name as the command line shows it, also when refused: a device's
    // text made absolute as Texto() says, anything else as written.
    std::string nombre;

    explicit operator bool() const { return direccion.has_value(); }
    // The address; std::invalid_argument with `error` when it was refused.
    const DireccionPuerto& operator*() const;
    const DireccionPuerto* operator->() const { return &**this; }
};

// Reads a port's address once: validates it (a "HOST:PORT" without "tcp://" is
// refused: taken as a device it could never open), parses a tcp:// address
// into its host and port, and makes a device's path absolute.
LecturaDireccion LeerDireccion(const std::string& texto);

// The port for an address: PuertoTcp for a network address, the serial port
// of this build (CrearPuertoSerie) for a device, by its Texto().
// `escala` runs a network port's connection deadline faster (tests).
std::unique_ptr<PuertoSerie> CrearPuerto(const DireccionPuerto& direccion, double escala = 1.0);

}  // namespace cotelor
