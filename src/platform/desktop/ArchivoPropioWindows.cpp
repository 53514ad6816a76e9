#include <QFile>
#include <QFileInfo>

#include "platform/desktop/ArchivoPropio.h"

namespace cotelor {

// The system has no FIFO, device or socket under a file's name here: a name is
// a file or a folder.
ArchivoLeido LeerArchivoPropio(const QString& ruta, qint64 maximo) {
    ArchivoLeido a;
    const QFileInfo info(ruta);
    if (!info.exists()) return a;
    if (!info.isFile()) {
        a.estado = ArchivoLeido::Estado::NoEsArchivo;
        a.queEs = info.isDir() ? QStringLiteral("una carpeta")
                               : QStringLiteral("algo que no es un archivo común");
        return a;
    }
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        a.estado = ArchivoLeido::Estado::Ilegible;
        a.permiso = archivo.error() == QFileDevice::PermissionsError;
        return a;
    }
    a.contenido = maximo >= 0 ? archivo.read(maximo) : archivo.readAll();
    a.estado = ArchivoLeido::Estado::Leido;
    return a;
}

void ConservarDueno(const QString&, qintptr) {}

}  // namespace cotelor
