#pragma once

#include <string>

namespace cotelor {

// Who this machine is, for choosing its settings: the host name.
class ProveedorIdentidad {
  public:
    virtual ~ProveedorIdentidad() = default;
    virtual std::string Identidad();
};

}  // namespace cotelor
