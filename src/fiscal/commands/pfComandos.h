#pragma once

// The two audit-report commands and the check of the printer's status words.

#include <cstddef>
#include <string>

namespace cotelor {

inline constexpr int kCmdAuditoriaFechas = 0x3A;
inline constexpr int kCmdAuditoriaNumeros = 0x3B;

// Widths of the range fields on the printer: a date as YYMMDD, a Z-closure number.
inline constexpr std::size_t kAnchoFecha = 6;
inline constexpr std::size_t kAnchoNumeroZ = 4;

bool PFCierresPorFecha(const std::string& desde, const std::string& hasta, const std::string& tipo);
bool PFCierresPorNumero(const std::string& desde, const std::string& hasta,
                        const std::string& tipo);
void PFAgregaCampo(const std::string& valor);
bool PFEstadoOK();

// The two boxes a front end shows after a command judged failed: the error box,
// then the two status words.
void PFMuestraFalloComando();

}  // namespace cotelor
