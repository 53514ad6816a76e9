#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace cotelor {

// Why an open failed, so a front end can tell the user what to do about it. The
// last four belong to a port reached over the network.
enum class FalloApertura {
    Ninguno,
    Ausente,
    EnUso,
    Permiso,
    NoEsPuerto,
    Otro,
    ConexionRechazada,
    EquipoDesconocido,
    SinRuta,
    ConexionDemorada
};

// The program holding a port that would not open.
struct PoseedorPuerto {
    long long pid = 0;
    std::string programa;  // its full name; empty when the system does not say
};

// The serial port as the fiscal link sees it: the six operations it uses, plus a
// blocking wait so that nobody has to poll the input count in a loop.
class PuertoSerie {
  public:
    virtual ~PuertoSerie() = default;

    // "baud,parity,data bits,stop bits". False when the text is refused; the
    // previous settings then stay in force.
    virtual bool Settings(const std::string& texto) = 0;

    virtual bool PortOpen() const = 0;
    // False when the port could not be opened (or closed); see UltimoFallo().
    virtual bool SetPortOpen(bool abrir) = 0;

    // Number of received bytes waiting to be taken (0 when the port is closed).
    virtual int InBufferCount() = 0;
    // Takes exactly one waiting byte as a one-character text; empty when none waits.
    virtual std::string Input() = 0;
    // Writes every byte of the text in order. False when the port is not open or
    // the write failed; then nothing is assumed to have gone out.
    virtual bool Output(const std::string& datos) = 0;

    // Blocks in the event loop until a byte is waiting or the time is up. On a
    // closed port it simply waits the time out (never returns early in a spin).
    virtual void EsperarEntrada(std::chrono::microseconds limite) = 0;

    // Reason of the last failed open, and in Spanish words (naming the holder,
    // the remedy, or the system's own text).
    virtual FalloApertura UltimoFallo() const { return FalloApertura::Ninguno; }
    virtual std::string UltimoFalloTexto() const { return {}; }
    // Who holds the port, when the last open failed because another program does.
    virtual std::optional<PoseedorPuerto> UltimoPoseedor() const { return std::nullopt; }
};

}  // namespace cotelor
