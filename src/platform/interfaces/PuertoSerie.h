#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/interfaces/Parametros.h"
#include "platform/interfaces/Tiempo.h"

namespace cotelor {

// Why a port did not open (or, looked at before, would not), so a front end
// can tell the user what to do about it. The last four belong to a port
// reached over the network.
enum class FalloApertura {
    Ninguno,
    Ausente,
    EnUso,
    Permiso,
    NoEsPuerto,
    Otro,
    ConexionRechazada,
    EquipoDesconocido,
    SinRuta,
    ConexionDemorada
};

// Received bytes a port keeps for the link to take. A reply is at most about
// 2 KiB; a line that floods is held back here instead of filling memory.
inline constexpr long long kMaxEntradaEnEspera = 64 * 1024;

// The program holding a port, or the system itself: a serial line the kernel
// writes its console to is held by no program (pid 0, no name).
struct PoseedorPuerto {
    long long pid = 0;
    std::string programa;  // its full name; empty when the system does not say
    bool sistema = false;  // the system's console
    friend bool operator==(const PoseedorPuerto&, const PoseedorPuerto&) = default;
};

// Why an open failed: the reason, who holds the port, a Spanish text for the
// user (naming the holder or the remedy, never the library's own words) and
// those words apart, for the trace and the JSON.
struct MotivoApertura {
    FalloApertura fallo = FalloApertura::Ninguno;
    std::optional<PoseedorPuerto> poseedor;
    std::string texto;
    std::string detalle;
};

// What one call that sets the open state came to: whether the port is open
// after it and, when an open failed, why, in the same value, so no reason can
// outlive the call that met it.
struct ResultadoApertura : MotivoApertura {
    bool abierto = false;

    static ResultadoApertura Abierto() {
        ResultadoApertura r;
        r.abierto = true;
        return r;
    }
    static ResultadoApertura Fallido(MotivoApertura motivo) {
        ResultadoApertura r;
        static_cast<MotivoApertura&>(r) = std::move(motivo);
        return r;
    }
};

// The serial port as the link and the front ends see it: the six operations of
// a serial control that the link uses (settings, open state read and written,
// input count, input, output); a blocking wait, so that nobody has to poll the
// input count in a loop; whether the line hung up; and, for the front ends,
// whose line it is and the settings in force.
class PuertoSerie {
  public:
    virtual ~PuertoSerie() = default;

    // "baud,parity,data bits,stop bits". False when the text is refused; the
    // previous settings then stay in force.
    virtual bool Settings(const std::string& texto) = 0;

    virtual bool PortOpen() const = 0;
    // False closes the port (a closed one stays closed); the value then says only
    // that it is not open. True opens it (an open one stays as it is), and the
    // value says whether it is open and, when not, why: that open's own reason,
    // nothing kept for a later look. Front ends open through AbrirPuerto, which
    // hands that back.
    virtual ResultadoApertura SetPortOpen(bool abrir) = 0;

    // Number of received bytes waiting to be taken: 0 when the port is closed,
    // except for what a line that hung up left behind (see Colgado).
    virtual int InBufferCount() = 0;
    // Takes exactly one waiting byte as a one-character text; empty when none waits.
    virtual std::string Input() = 0;
    // Writes every byte of the text in order. False when the port is not open or
    // the write failed; then nothing is assumed to have gone out.
    virtual bool Output(const std::string& datos) = 0;

    // Blocks in the event loop until a byte is waiting, the line hangs up (see
    // Colgado) or the time is up. A closed port, or one whose line hung up before
    // the wait began, has nothing to wake it: it waits the time out, never
    // returning early in a spin. So a caller stops waiting on a hung-up line by
    // looking at Colgado(), not by waiting again.
    virtual void EsperarEntrada(Segundos limite) = 0;

    // True once the line was hung up since the port was opened: the device failed
    // or went away, or the network peer closed. Nothing more can come, but the
    // bytes that arrived before are still served by InBufferCount and Input.
    // False again after SetPortOpen(true) or an explicit close.
    virtual bool Colgado() const { return false; }

    // Whether the settings text governs a line of this port's own. A network
    // port's line belongs to the device server at the other end: the text is
    // only checked there, never sent.
    virtual bool LineaPropia() const { return true; }
    // The settings in force: the last ones the line took, read back from it when
    // the port was opened or set (before any open, those it will open with).
    // Nullopt when the port does not know, or the line is not its own.
    virtual std::optional<Parametros> AjustesEnVigor() const { return std::nullopt; }
};

}  // namespace cotelor
