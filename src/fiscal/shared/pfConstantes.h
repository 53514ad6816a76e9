#pragma once

// What the link and the commands share without state: the control characters,
// the result convention, the reply table's type and the owner of the serial
// port. The texts they show are in pfMensajes.h.

#include <array>
#include <cstddef>
#include <string>

#include "fiscal/shared/pfMensajes.h"
#include "platform/interfaces/Plataforma.h"
#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

inline constexpr char STX = 2;
inline constexpr char ETX = 3;
inline constexpr char CR = 13;
inline constexpr char DC2 = 18;
inline constexpr char NAK = 21;
inline constexpr char FS = 28;
inline constexpr char NUL_ = 0;

// Results follow the old convention: true is -1 (all bits set), false is 0, and a
// receive stage may also answer 21 (the code of NAK).
inline constexpr short pfVerdadero = -1;
inline constexpr short pfFalso = 0;
inline constexpr short pfNak = 21;

// Where the link finds the serial port: its owner (the window's port holder, the
// command line, a test) sets it, and sets it again when it puts another port in
// place. Without a port it answers with one of its own that never opens, so a
// request then fails as on a closed port, never with a fault.
class Formulario {
  public:
    Formulario() = default;
    explicit Formulario(PuertoSerie& puerto) : puerto_(&puerto) {}
    Formulario(const Formulario&) = delete;
    Formulario& operator=(const Formulario&) = delete;

    // The port in use; the owner keeps it alive as long as it is set here.
    PuertoSerie& prf_port() { return puerto_ != nullptr ? *puerto_ : ausente_; }
    void FijarPuerto(PuertoSerie& puerto) { puerto_ = &puerto; }
    // No port from now on, until the next FijarPuerto.
    void QuitarPuerto() { puerto_ = nullptr; }
    bool HayPuerto() const { return puerto_ != nullptr; }

  private:
    // Never open: it takes no settings, does not open, refuses every write, and
    // its line counts as hung up, so no stage waits on it.
    class PuertoAusente final : public PuertoSerie {
      public:
        bool Settings(const std::string&) override { return false; }
        bool PortOpen() const override { return false; }
        ResultadoApertura SetPortOpen(bool abrir) override {
            if (!abrir) return {};
            return ResultadoApertura::Fallido(
                {FalloApertura::Ausente, std::nullopt, "no hay ningún puerto elegido", {}});
        }
        int InBufferCount() override { return 0; }
        std::string Input() override { return {}; }
        bool Output(const std::string&) override { return false; }
        void EsperarEntrada(Segundos limite) override;
        bool Colgado() const override { return true; }
    };

    PuertoSerie* puerto_ = nullptr;
    PuertoAusente ausente_;
};

// The 31 reply slots; an index outside 0..30 is a fault (std::out_of_range).
class TablaRespuesta {
  public:
    static constexpr int kSlots = 31;
    std::string& operator[](int indice);
    const std::string& operator[](int indice) const;

  private:
    std::array<std::string, kSlots> slots_{};
};

}  // namespace cotelor
