#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "platform/ports/Direcciones.h"

namespace cotelor {

// The workstation's chosen port, kept in a small INI file of our own beside
// cn000pr.ini (never inside it: other programs of the shop may share that one).
// Like cn000pr.ini, one file may serve several workstations, so each keeps its
// choice under its own section, named from its identity:
//
//   [CAJA2Puerto]
//   Puerto=/dev/serial/by-id/usb-...-if00-port0
inline constexpr const char* kArchivoEleccion = "cotelor-puerto.ini";

// The folders of the workstation's settings, in the order they are read: the
// machine's (/etc/cotelor when installed from the package; else the window's
// program folder, and for cotelor-cli the window's folder of the same
// installation), then the user's configuration folder of cotelor
// (~/.config/cotelor, %LOCALAPPDATA%\cotelor).
QStringList CarpetasDeLaEstacion();

// The workstation's saved choice as read.
struct EleccionLeida {
    enum class Estado {
        Ninguna,  // no file, or nothing saved for this workstation
        Valida,
        Rota  // a file that cannot be read, something that is not a file under
              // its name (a FIFO, a folder, a device, a socket), or an address
              // that cannot work (or holds a control character)
    };
    Estado estado = Estado::Ninguna;
    std::string direccion;                 // as saved (also when broken, so it can be corrected)
    std::optional<DireccionPuerto> valor;  // Valida: the address read from it
    QString archivo;                       // the file that holds it (Valida, Rota)
    QString problema;                      // Rota: what is wrong, in Spanish
};

// The first folder is the machine's, for every user of the workstation; the
// ones after it are the user's own. The choice read is the first one found
// in that order: a file that holds no choice for this workstation is passed
// over, so a file shared by several workstations does not hide the one a user
// saved for himself.
class EleccionPuerto {
  public:
    // `identidad`: the workstation's name (ProveedorIdentidad), in any case.
    EleccionPuerto(QStringList carpetas, const std::string& identidad);

    // The saved address, read (LeerDireccion) and checked as the Puerto dialog
    // checks one before saving.
    EleccionLeida Leer() const;

    // Where a save goes. The file that holds this workstation's choice today,
    // so what is saved is what the next start reads; when none does, the
    // machine's folder, and the user's when the machine's cannot take it (no
    // permission, a file where the folder should be, a disk that is read-only).
    struct DestinoGuardado {
        QString archivo;               // empty: it cannot be saved anywhere
        bool paraEsteUsuario = false;  // not in the machine's folder
        // Spanish: why not in the machine's folder (paraEsteUsuario), or why
        // nowhere (no archivo), each with what to do about it.
        QString motivo;
    };
    DestinoGuardado Destino() const;

    struct Resultado {
        bool guardado = false;
        QString archivo;  // the file written, or the one that could not be
        bool paraEsteUsuario = false;
        QString motivo;  // saved for this user: why not for the machine (Spanish)
        QString error;   // Spanish, when not saved: what failed and what to do
    };
    // Why `direccion`, as written, cannot be saved as it stands (Spanish), or
    // empty: a value is kept on one line, so a line break or another control character is
    // refused, and a pseudo-terminal (/dev/pts/N, whose number changes with
    // every session) is no workstation's port; a link to one may be saved.
    // Guardar refuses it too; a dialog may ask first.
    static QString Rechazo(const std::string& direccion);

    // Writes the address as written under this workstation's section, leaving
    // the rest of the file as it was (the text is saved: it is read again, by
    // Leer, into an address). The file is replaced whole at once (written aside and
    // renamed), so a failure leaves the old one intact. Where the machine's
    // folder cannot take it, not even once tried, it goes to the user's. The
    // machine's file is left readable by every user.
    Resultado Guardar(const std::string& direccion) const;

  private:
    QStringList carpetas_;
    QString seccion_;
};

// The INI text with `clave` of `seccion` set to `valor`: the key's line replaced
// where it is, or added at the end of the section, or a new section at the end.
// Names compare without regard to case; comments and other sections stay as
// they are, and the text's line ends (CR LF or LF) are kept.
QString FijarEnIni(const QString& texto, const QString& seccion, const QString& clave,
                   const QString& valor);

// Where the port comes from, in order of precedence.
// Simulador: the window's built-in simulator (--simulador), never saved.
enum class OrigenPuerto { Opcion, Guardado, PorDefecto, Simulador };

struct PuertoElegido {
    std::string direccion;                 // as given, saved (also when broken) or the default
    std::optional<DireccionPuerto> valor;  // the address read, when it can be used
    OrigenPuerto origen = OrigenPuerto::PorDefecto;
    // A saved choice that cannot be used: nothing may be sent until it is
    // corrected or a port is given. Spanish, naming the file and the problem.
    QString error;
};

// --puerto when given (already read), else the workstation's saved choice,
// else the first serial port. A broken saved choice is never replaced by a
// guess: it comes back as the error, with the saved text as the address and
// no value.
PuertoElegido ElegirPuerto(const std::optional<DireccionPuerto>& opcion,
                           const EleccionPuerto& eleccion);

// "dado al iniciar el programa", "elegido en esta estación", "primer puerto
// serie...", "el simulador de impresora incorporado...".
QString TextoOrigen(OrigenPuerto origen);

}  // namespace cotelor
