#pragma once

#include <memory>
#include <string>

namespace cotelor {

// The built-in printer simulator behind --simulador, answering on a
// pseudo-terminal from a thread of this process. Where the platform has no
// pseudo-terminals, Iniciar() fails with a reason.
class SimuladorLocal {
  public:
    SimuladorLocal();
    ~SimuladorLocal();
    SimuladorLocal(const SimuladorLocal&) = delete;
    SimuladorLocal& operator=(const SimuladorLocal&) = delete;

    // The device path to open, or empty on failure (see Error()).
    std::string Iniciar();
    std::string Error() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cotelor
