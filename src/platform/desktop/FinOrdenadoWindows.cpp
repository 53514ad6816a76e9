#include "platform/desktop/FinOrdenado.h"

namespace cotelor {

// Without POSIX signals the system closes the port with the process.
struct FinOrdenado::Impl {};

FinOrdenado::FinOrdenado(std::function<void()>) : impl_(std::make_unique<Impl>()) {}
FinOrdenado::~FinOrdenado() = default;

}  // namespace cotelor
