#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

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
// window's program folder (for cotelor-cli, the window's folder of the same
// installation), then the user's configuration folder of cotelor
// (~/.config/cotelor, %LOCALAPPDATA%\cotelor).
QStringList CarpetasDeLaEstacion();

// The workstation's saved choice as read.
struct EleccionLeida {
    enum class Estado {
        Ninguna,  // no file, or nothing saved for this workstation
        Valida,
        Rota  // a file that cannot be read, or an address that cannot work
    };
    Estado estado = Estado::Ninguna;
    std::string direccion;  // as saved (also when broken, so it can be corrected)
    QString archivo;        // the file read, when there is one
    QString problema;       // Rota: what is wrong, in Spanish
};

class EleccionPuerto {
  public:
    // `identidad`: the workstation's name (ProveedorIdentidad), in any case.
    EleccionPuerto(QStringList carpetas, const std::string& identidad);

    // The saved address, checked as the Puerto dialog checks one before saving.
    EleccionLeida Leer() const;

    // Where a save goes: the file that is read today (the first folder holding
    // one), else a new file in the first folder that can take it. So what is
    // saved is what the next start reads. Empty when no folder can take it.
    QString Destino() const;

    struct Resultado {
        bool guardado = false;
        QString archivo;  // the file written, or the one that could not be
        QString error;    // Spanish, when not saved
    };
    // Writes the address under this workstation's section, leaving the rest of
    // the file as it was. The file is replaced whole at once (written aside and
    // renamed), so a failure leaves the old one intact.
    Resultado Guardar(const std::string& direccion) const;

    QString Seccion() const { return seccion_; }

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
enum class OrigenPuerto { Opcion, Guardado, PorDefecto };

struct PuertoElegido {
    std::string direccion;
    OrigenPuerto origen = OrigenPuerto::PorDefecto;
    // A saved choice that cannot be used: nothing may be sent until it is
    // corrected or a port is given. Spanish, naming the file and the problem.
    QString error;
};

// --puerto when given, else the workstation's saved choice, else the first
// serial port. A broken saved choice is never replaced by a guess: it comes
// back as the error, with the saved text as the address.
PuertoElegido ElegirPuerto(const std::optional<std::string>& opcion,
                           const EleccionPuerto& eleccion);

// "--puerto", "elegido en esta estación", "primer puerto serie".
QString TextoOrigen(OrigenPuerto origen);

}  // namespace cotelor
