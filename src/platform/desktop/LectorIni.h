#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <string>

namespace cotelor {

// The folder of the machine's own settings (cn000pr.ini, cotelor-puerto.ini)
// that this build was given: /etc/cotelor in the Debian package, so nothing of
// the administrator's lives under /usr. Empty for a copy built or installed by
// hand, which keeps them in the program's folder.
QString CarpetaDelSistema();

// The folders the settings are read from, in order: the machine's (`sistema`,
// or the program's folder when there is none), then the user's own
// (~/.config/cotelor, %LOCALAPPDATA%\cotelor).
QStringList CarpetasDeConfiguracion(const QString& sistema, const QString& programa);

// Reads one value from an INI file with the habits of Windows profile files:
// section and key names compare without regard to case, a line whose first
// non-blank character is ';' is a comment, blanks around names and values are
// dropped, and the first matching section and key win.
//
// The second argument of LeerIni names the section and the third the key, as
// in [CAJA2Styles] / Styles=3. A file name without a folder is looked for in
// each folder of the list in turn; the first folder that holds the file is the
// one read. A name with a folder is read as it stands.
// The value of `clave` in `seccion` of an INI file's bytes, by the habits below
// (UTF-8, else the single-byte code page); nullopt when the section or the key
// is missing.
std::optional<QString> ValorIni(const QByteArray& contenido, const QString& seccion,
                                const QString& clave);

class LectorIni {
  public:
    // CarpetasDeConfiguracion for this build and program.
    static QStringList CarpetasPorDefecto();

    explicit LectorIni(QStringList carpetas = CarpetasPorDefecto());
    virtual ~LectorIni() = default;

    // The text stored under the section and key, or the default's text when
    // the file, the section or the key is missing, or when the file is no
    // regular file (a FIFO is never waited on) or cannot be read.
    virtual std::string LeerIni(const std::string& archivo, const std::string& seccion,
                                const std::string& clave, const QVariant& defecto);

    // The file LeerIni would read for `archivo`, or empty when there is none.
    QString Ubicar(const QString& archivo) const;

  private:
    QStringList carpetas_;
};

}  // namespace cotelor
