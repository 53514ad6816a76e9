// Operating-system pieces of the simulator: the pseudo-terminal, the wake-up
// of its thread, the wait on both, and the signals that end the executable
// cleanly. One implementation per platform family; the rest of the simulator
// is plain C++.
#pragma once

#include <cstddef>
#include <string>

namespace cotelor::sim {

class Pty {
  public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens a fresh pseudo-terminal in raw mode; on failure `error` says why.
    bool Abrir(std::string& error);
    void Cerrar();
    void Intercambiar(Pty& otra) noexcept;
    bool Abierto() const { return maestro_ >= 0; }
    const std::string& Ruta() const { return ruta_; }
    int Descriptor() const { return maestro_; }

    // > 0: bytes read; 0: nothing waiting; -1: the line failed.
    long Leer(char* destino, std::size_t tamano);
    // >= 0: bytes written (0 when the line's buffer is full); -1: the line failed.
    long Escribir(const char* datos, std::size_t tamano);

  private:
    int maestro_ = -1;
    int esclavo_ = -1;
    std::string ruta_;
};

// Lets another thread interrupt a wait in Esperar().
class Despertador {
  public:
    Despertador();
    ~Despertador();
    Despertador(const Despertador&) = delete;
    Despertador& operator=(const Despertador&) = delete;

    bool Valido() const { return leer_ >= 0; }
    void Despertar();
    void Vaciar();
    int Descriptor() const { return leer_; }

  private:
    int leer_ = -1;
    int escribir_ = -1;
};

struct Preparado {
    bool leer = false;
    bool escribir = false;
    bool despertado = false;
};

// Blocks until the line has input (or room, when `escribir`), the wake-up
// fires, or `milisegundos` pass (-1: no limit).
Preparado Esperar(const Pty& pty, bool escribir, const Despertador& despertador, int milisegundos);

// A descriptor that becomes readable once SIGINT, SIGTERM or SIGHUP arrives;
// -1 on failure.
int DescriptorDeSenalesDeFin();

}  // namespace cotelor::sim
