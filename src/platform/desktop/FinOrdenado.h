#pragma once

#include <functional>
#include <memory>

namespace cotelor {

// When the program is told to end (SIGINT, SIGTERM, SIGHUP), runs `alTerminar`
// (which lets go of the printer's port: its lock file, flock and exclusive
// open) and then ends by that same signal, as it would have without this.
// The signal is taken on the event loop, also inside the nested loops of a
// wait, so nothing runs inside the signal handler itself. One at a time per
// process; the previous handling comes back when it goes.
class FinOrdenado {
  public:
    explicit FinOrdenado(std::function<void()> alTerminar);
    ~FinOrdenado();
    FinOrdenado(const FinOrdenado&) = delete;
    FinOrdenado& operator=(const FinOrdenado&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cotelor
