/*
 * Probes a device on POSIX systems. stat tells a missing or unreachable path apart and gives the
 * group that owns the device. A non-blocking open without a controlling terminal, closed at once,
 * tests access. Failures become an EstadoPuerto with the system's text; success stays Libre.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "Sonda.h"

namespace cotelor {

ResultadoSonda Sondear(const QString& ruta) {
    ResultadoSonda r;
    const QByteArray camino = QFile::encodeName(ruta);
    struct stat datos {};
    if (::stat(camino.constData(), &datos) != 0) {
        r.estado = EstadoDeErrno(errno);
        r.detalle = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    // A group with no entry in the group database leaves `grupo` empty.
    if (const group* g = ::getgrgid(datos.st_gid); g != nullptr)
        r.grupo = QString::fromLocal8Bit(g->gr_name);
    // O_NONBLOCK: a modem line without carrier must not hold the open up.
    const int fd = ::open(camino.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is copied first so the state and the text come from the same failure.
        const int numero = errno;
        r.estado = EstadoDeErrno(numero);
        r.detalle = QString::fromLocal8Bit(std::strerror(numero));
        return r;
    }
    ::close(fd);
    return r;
}

}  // namespace cotelor
