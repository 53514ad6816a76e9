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

class EleccionPuerto {
  public:
    // `identidad`: the workstation's name (ProveedorIdentidad), in any case.
    EleccionPuerto(QStringList carpetas, const std::string& identidad);

    // The saved address, or nullopt when there is none (no file, section or key,
    // or an empty value).
    std::optional<std::string> Leer() const;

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
};

// --puerto when given, else the saved choice, else the first serial port.
PuertoElegido ElegirPuerto(const std::optional<std::string>& opcion,
                           const std::optional<std::string>& guardado);

// "--puerto", "elegido en esta estación", "primer puerto serie".
QString TextoOrigen(OrigenPuerto origen);

}  // namespace cotelor
