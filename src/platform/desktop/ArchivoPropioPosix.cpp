/*
 * Reads one of the program's files on POSIX. It first looks at the name with stat and opens
 * nothing that is not a regular file, then opens it without blocking and checks the open
 * descriptor again with fstat. Failures become an ArchivoLeido: PorErrno sorts errno into Ausente
 * or Ilegible, and NoEsArchivo names the kind of file in Spanish. ConservarDueno copies the owner
 * and group of the replaced file onto the new descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/desktop/ArchivoPropio.h"

namespace cotelor {

namespace {

QString QueEs(mode_t modo) {
    if (S_ISFIFO(modo)) return QStringLiteral("una tubería con nombre (FIFO)");
    if (S_ISSOCK(modo)) return QStringLiteral("un socket");
    if (S_ISDIR(modo)) return QStringLiteral("una carpeta");
    if (S_ISCHR(modo) || S_ISBLK(modo)) return QStringLiteral("un dispositivo");
    return QStringLiteral("algo que no es un archivo común");
}

ArchivoLeido PorErrno(int numero) {
    ArchivoLeido a;
    // ENOENT and ENOTDIR (a part of the path that is not a folder) both mean nothing by that name.
    // Any other errno counts as unreadable, with permiso set only for EACCES or EPERM.
    a.estado = numero == ENOENT || numero == ENOTDIR ? ArchivoLeido::Estado::Ausente
                                                     : ArchivoLeido::Estado::Ilegible;
    a.permiso = numero == EACCES || numero == EPERM;
    return a;
}

ArchivoLeido NoEsArchivo(mode_t modo) {
    ArchivoLeido a;
    a.estado = ArchivoLeido::Estado::NoEsArchivo;
    a.queEs = QueEs(modo);
    return a;
}

}  // namespace

ArchivoLeido LeerArchivoPropio(const QString& ruta, qint64 maximo) {
    const QByteArray camino = QFile::encodeName(ruta);
    // Looked at before the open, so that not even a device is opened...
    struct stat datos {};
    if (::stat(camino.constData(), &datos) != 0) return PorErrno(errno);
    if (!S_ISREG(datos.st_mode)) return NoEsArchivo(datos.st_mode);
    // ...and again on what was opened, in case another took its place.
    const int fd = ::open(camino.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return PorErrno(errno);
    ArchivoLeido a;
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        a = NoEsArchivo(datos.st_mode);
        ::close(fd);
        return a;
    }
    // Reads in 16384-byte blocks, and when maximo is set each request is cut to what is left. For
    // example, maximo 20000 asks for 16384, then 3616, then stops. Maximo 0 reads nothing and
    // still gives Leido.
    char bloque[16384];
    for (;;) {
        std::size_t pedir = sizeof bloque;
        if (maximo >= 0) {
            const qint64 falta = maximo - a.contenido.size();
            if (falta <= 0) break;
            if (falta < static_cast<qint64>(pedir)) pedir = static_cast<std::size_t>(falta);
        }
        const ssize_t n = ::read(fd, bloque, pedir);
        // A read cut short by a signal is retried, not taken as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is kept before close, which may change it.
            const int numero = errno;
            ::close(fd);
            return PorErrno(numero);
        }
        if (n == 0) break;
        a.contenido.append(bloque, static_cast<qsizetype>(n));
    }
    ::close(fd);
    a.estado = ArchivoLeido::Estado::Leido;
    return a;
}

void ConservarDueno(const QString& anterior, qintptr descriptor) {
    struct stat datos {};
    // Nothing is done when the old file cannot be looked at, as when it does not exist.
    if (::stat(QFile::encodeName(anterior).constData(), &datos) != 0) return;
    // Root may give both; another user only a group of his own, and a failure
    // leaves the new file as he made it.
    if (::fchown(static_cast<int>(descriptor), datos.st_uid, datos.st_gid) != 0)
        (void)::fchown(static_cast<int>(descriptor), static_cast<uid_t>(-1), datos.st_gid);
}

}  // namespace cotelor
