#pragma once

// The exit statuses of the three programs (cotelor, cotelor-cli,
// cotelor-simulador), in one place: scripts and the manual pages read them.
// The sysexits.h numbers where one fits.

namespace cotelor {

// A printer that answered and whose status says the command failed.
inline constexpr int kSalidaErrorFiscal = 1;
// A printer that did not answer, or a port that could not be used.
inline constexpr int kSalidaComunicacion = 2;
// sysexits.h EX_USAGE: a wrong option, value, date or number.
inline constexpr int kSalidaUso = 64;
// sysexits.h EX_UNAVAILABLE: the window has no screen to open on.
inline constexpr int kSalidaSinPantalla = 69;
// sysexits.h EX_SOFTWARE: an internal fault.
inline constexpr int kSalidaFalla = 70;
// sysexits.h EX_IOERR: the request went well, but its line in the log could not
// be written.
inline constexpr int kSalidaRegistro = 74;
// sysexits.h EX_CONFIG: the workstation's saved port cannot work.
inline constexpr int kSalidaConfiguracion = 78;

}  // namespace cotelor
