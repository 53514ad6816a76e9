#pragma once

#include <memory>
#include <string>

namespace cotelor {

// The built-in printer simulator behind --simulador of both front ends, answering from
// a thread of this process on a pseudo-terminal.
class SimuladorIncorporado {
  public:
    SimuladorIncorporado();
    ~SimuladorIncorporado();
    SimuladorIncorporado(const SimuladorIncorporado&) = delete;
    SimuladorIncorporado& operator=(const SimuladorIncorporado&) = delete;

    // The device to open, or empty when it could not start (Error() says why).
    std::string Iniciar();
    std::string Error() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cotelor
