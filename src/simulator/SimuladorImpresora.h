// A fiscal printer on a pseudo-terminal: answers each frame of the printer
// protocol, well or (on purpose) badly, for the front ends and the tests.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cotelor::sim {

enum class Escenario {
    Normal,
    Ocupado,           // DC2 every half second for `segundosOcupado`, then the answer
    Nak,               // NAK instead of the answer
    Silencio,          // no answer at all
    ChecksumErroneo,   // the answer with wrong checksum digits
    SecuenciaErronea,  // another sequence character, checksum right for it
    ComandoErroneo,    // another command byte, checksum right for it
    CuerpoCorto,       // STX, sequence, ETX and checksum: a body of one character
    BasuraPrevia,      // stray bytes, a pause, then the answer
    ByteAByte,         // the answer one byte at a time
    Eco,               // the received frame back, byte for byte (a loopback line)
    Desaparece,        // half the answer, then the line goes away and comes back elsewhere
    Aleatorio,         // one of the faults above drawn per frame from `semilla`
    // Devices that are not a printer, or a printer that never finishes. These
    // answer no frame, whatever its checksum.
    Charlatan,     // a position line ("$GPGGA,...*47" CR LF) five times a second, from the start
    Inunda,        // printable bytes as fast as the line takes them, from the start
    OcupadoSinFin  // each frame answered only with DC2 every half second, for ever
};

struct Opciones {
    // Sent as is as reply fields 1 and 2: four hex digits from a printer, any
    // other text to try a client on a status it cannot read.
    std::string estadoImpresora = "0600";
    std::string estadoFiscal = "0600";
    Escenario escenario = Escenario::Normal;
    double segundosOcupado = 2.0;  // Ocupado; Aleatorio uses it too, capped at one second
    unsigned semilla = 1;          // Aleatorio
    // When not empty: a symbolic link kept pointing at the current device, so
    // clients find the printer again after Desaparece.
    std::string enlace{};
};

// Runs the simulator on its own thread over a fresh pseudo-terminal.
//
// Each complete frame (STX, sequence, command, data, ETX, four checksum
// digits) is counted and answered once. A frame whose checksum is wrong gets
// NAK (Eco echoes it, and Silencio and the scenarios that are not a printer
// ignore it like any other). After
// Desaparece the simulator serves a new device with Escenario::Normal until
// CambiarOpciones says otherwise.
class SimuladorEnHilo {
  public:
    explicit SimuladorEnHilo(Opciones opciones = {});
    ~SimuladorEnHilo();
    SimuladorEnHilo(const SimuladorEnHilo&) = delete;
    SimuladorEnHilo& operator=(const SimuladorEnHilo&) = delete;

    // Opens the pseudo-terminal and starts answering; returns the slave device
    // path, or the empty text on failure (then Error() says why).
    std::string Iniciar();
    std::string Dispositivo() const;  // the current device path
    std::string Error() const;
    int Tramas() const;                 // complete frames received so far
    Escenario UltimoEscenario() const;  // the scenario of the last frame (Aleatorio: the drawn one)
    void CambiarOpciones(Opciones opciones);  // from the next frame on

  private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

std::optional<Escenario> EscenarioPorNombre(const std::string& nombre);
std::string NombreDeEscenario(Escenario escenario);

}  // namespace cotelor::sim
