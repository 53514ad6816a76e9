#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cotelor {

// "tcp://HOST:PUERTO": a printer behind a serial device server in raw TCP mode.
struct DireccionTcp {
    std::string equipo;  // host name or address (an IPv6 address without its brackets)
    std::uint16_t puerto = 0;

    // The address written back in its usual form, brackets around IPv6.
    std::string Texto() const;
    friend bool operator==(const DireccionTcp&, const DireccionTcp&) = default;
};

// True when the text names a network address (it starts with "tcp://", in any
// case), whether or not the rest of it is valid.
bool EsDireccionTcp(const std::string& texto);

// The host and port of "tcp://HOST:PUERTO". Nothing else may follow the port
// (no path, query or user), and the port runs from 1 to 65535. On failure,
// nullopt and, in `error`, a Spanish sentence that says what is wrong.
std::optional<DireccionTcp> LeerDireccionTcp(const std::string& texto,
                                             std::string* error = nullptr);

}  // namespace cotelor
