#pragma once

// The program's own files read back (its saved choice, its INI files, a file
// of the system's it looks at): anyone who may write in their folder may put
// there a FIFO (whose open would wait for a writer for good), a device, a
// folder or a socket in their place. Such a file is never opened to be read:
// only a regular file is, without waiting on anything.

#include <QByteArray>
#include <QString>

namespace cotelor {

struct ArchivoLeido {
    enum class Estado {
        Leido,
        Ausente,      // nothing by that name, or a link that leads nowhere
        NoEsArchivo,  // a FIFO, a folder, a device, a socket
        Ilegible      // a regular file that could not be read
    };
    Estado estado = Estado::Ausente;
    QByteArray contenido;  // Leido: at most `maximo` bytes of it
    QString queEs;         // NoEsArchivo: what it is, in Spanish ("una carpeta")
    bool permiso = false;  // Ilegible: for want of permission
};

// The file at `ruta` (a link is followed to its target), read whole or up to
// `maximo` bytes when that is not negative. Nothing but a regular file is
// opened, and that without blocking and without taking it as a terminal.
ArchivoLeido LeerArchivoPropio(const QString& ruta, qint64 maximo = -1);

// Gives the file open on `descriptor` (written to replace `anterior`) the
// owner and group that `anterior` has, as far as this user may: a file put in
// place of another keeps who may read it. Nothing happens where the system
// has no such owners, or when `anterior` does not exist.
void ConservarDueno(const QString& anterior, qintptr descriptor);

}  // namespace cotelor
