#include <string>

#include "platform/desktop/FinOrdenado.h"

namespace cotelor {

// Without POSIX signals the system closes the port with the process.
struct FinOrdenado::Impl {};

FinOrdenado::FinOrdenado(std::function<void(int)>) : impl_(std::make_unique<Impl>()) {}
FinOrdenado::FinOrdenado(std::function<void()>) : impl_(std::make_unique<Impl>()) {}
FinOrdenado::~FinOrdenado() = default;
void FinOrdenado::Atender() {}

std::string NombreDeSenal(int senal) {
    return "señal " + std::to_string(senal);
}

}  // namespace cotelor
