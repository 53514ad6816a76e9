#pragma once

#include <functional>
#include <memory>
#include <string>

namespace cotelor {

// When the program is told to end (SIGINT, SIGTERM, SIGHUP), runs `alTerminar`
// (which lets go of the printer's port: its lock file, flock and exclusive
// open, and may keep a record of what was cut short) and then ends by that
// same signal, as it would have without this. The signal is taken on the
// event loop, also inside the nested loops of a wait, so nothing runs inside
// the signal handler itself. One at a time per process; the previous handling
// comes back when it goes.
class FinOrdenado {
  public:
    // `alTerminar` is given the signal.
    explicit FinOrdenado(std::function<void(int senal)> alTerminar);
    explicit FinOrdenado(std::function<void()> alTerminar);
    ~FinOrdenado();
    FinOrdenado(const FinOrdenado&) = delete;
    FinOrdenado& operator=(const FinOrdenado&) = delete;

    // A signal that came while no event loop ran is taken now (and the
    // program ends); nothing happens when none came.
    void Atender();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The signal's name ("SIGTERM"), for messages and records.
std::string NombreDeSenal(int senal);

}  // namespace cotelor
