/*
 * Finds and reads one value from an INI settings file. LeerIni asks Ubicar for the file's path
 * among the folders the LectorIni was given, reads its bytes with LeerArchivoPropio and hands them
 * to ValorIni, which decodes them and walks the lines for the section and key. When there is no
 * path, the read does not come to Leido, or the section or key is missing, the result is the
 * default's text.
 */
#include "platform/desktop/LectorIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include "platform/desktop/ArchivoPropio.h"

namespace cotelor {

namespace {

// Windows profile files are in the machine's single-byte code page; a file
// written as UTF-8 is accepted as well.
QString Decodificar(const QByteArray& bytes) {
    // Bytes that are not valid UTF-8 are taken as Latin-1 instead, one character per byte, so no
    // file is refused for its encoding.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return texto;
}

// Only one matching pair of outer quotes, double or single, is removed: "3" becomes 3, while a
// lone quote or a mixed pair stays as it is.
QString QuitarComillas(QString valor) {
    if (valor.size() >= 2 && ((valor.startsWith('"') && valor.endsWith('"')) ||
                              (valor.startsWith('\'') && valor.endsWith('\''))))
        return valor.mid(1, valor.size() - 2);
    return valor;
}

}  // namespace

QString CarpetaDelSistema() {
    return QStringLiteral(COTELOR_CARPETA_SISTEMA);
}

QStringList CarpetasDeConfiguracion(const QString& sistema, const QString& programa) {
    // The machine's folder comes first, so its file is the one read when both it and the user's
    // folder hold the same name.
    QStringList carpetas{sistema.isEmpty() ? programa : sistema};
    QString usuario = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored:
    // taken as it stands, it would be a folder under wherever the program runs.
    if (!usuario.isEmpty() && QDir::isRelativePath(usuario))
        usuario = QDir::homePath() + QStringLiteral("/.config");
    if (!usuario.isEmpty()) carpetas << usuario + QStringLiteral("/cotelor");
    return carpetas;
}

QStringList LectorIni::CarpetasPorDefecto() {
    return CarpetasDeConfiguracion(CarpetaDelSistema(), QCoreApplication::applicationDirPath());
}

LectorIni::LectorIni(QStringList carpetas) : carpetas_(std::move(carpetas)) {}

QString LectorIni::Ubicar(const QString& archivo) const {
    if (archivo.isEmpty()) return {};
    const QFileInfo info(archivo);
    // A name with either kind of slash, or an absolute one, is never searched for in the folders;
    // it counts only when it is an existing regular file.
    if (archivo.contains('/') || archivo.contains('\\') || info.isAbsolute())
        return info.isFile() ? info.filePath() : QString();
    for (const QString& carpeta : carpetas_) {
        const QFileInfo candidato(QDir(carpeta), archivo);
        if (candidato.isFile()) return candidato.filePath();
    }
    return {};
}

std::optional<QString> ValorIni(const QByteArray& contenido, const QString& seccion,
                                const QString& clave) {
    const QString buscada = seccion.trimmed();
    const QString nombre = clave.trimmed();
    bool dentro = false;
    const QStringList lineas = Decodificar(contenido).split('\n');
    for (QString linea : lineas) {
        // Trimming also drops the '\r' of a CRLF line, so either line end reads alike.
        linea = linea.trimmed();
        if (linea.isEmpty() || linea.startsWith(';')) continue;
        if (linea.startsWith('[')) {
            const qsizetype cierre = linea.indexOf(']');
            // Without a closing ']' the title runs to the line's end, and "[ CAJA2Styles ]" still
            // matches CAJA2Styles. Any later header turns matching off, and a repeat of the same
            // section turns it back on.
            const QString titulo = linea.mid(1, cierre < 0 ? -1 : cierre - 1).trimmed();
            dentro = titulo.compare(buscada, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!dentro) continue;
        // The split is at the first '=', so a value may itself hold '='; a ';' after the value
        // stays part of it.
        const qsizetype igual = linea.indexOf('=');
        if (igual < 0) continue;
        if (linea.left(igual).trimmed().compare(nombre, Qt::CaseInsensitive) == 0)
            return QuitarComillas(linea.mid(igual + 1).trimmed());
    }
    return std::nullopt;
}

std::string LectorIni::LeerIni(const std::string& archivo, const std::string& seccion,
                               const std::string& clave, const QVariant& defecto) {
    const std::string porDefecto = defecto.toString().toStdString();
    const QString ruta = Ubicar(QString::fromStdString(archivo));
    if (ruta.isEmpty()) return porDefecto;
    const ArchivoLeido leido = LeerArchivoPropio(ruta);
    if (leido.estado != ArchivoLeido::Estado::Leido) return porDefecto;
    const std::optional<QString> valor =
        ValorIni(leido.contenido, QString::fromStdString(seccion), QString::fromStdString(clave));
    return valor ? valor->toStdString() : porDefecto;
}

}  // namespace cotelor
