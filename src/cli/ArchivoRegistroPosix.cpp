#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/ArchivoRegistro.h"

namespace cotelor {
namespace {

// Why the system refused, in words for the user.
std::string PorQue(int numero) {
    switch (numero) {
        case ENOENT:
        case ENOTDIR:
            return "la carpeta no existe";
        case EACCES:
        case EPERM:
            return "no tiene permiso para escribir ahí";
        case EISDIR:
            return "es una carpeta";
        case ENXIO:
            return "no es un archivo común; dé la ruta de un archivo";
        case ELOOP:
            return "es un enlace simbólico; dé la ruta del archivo real";
        case ENOSPC:
        case EDQUOT:
            return "el disco está lleno";
        case EFBIG:
            return "el archivo llegó al tamaño máximo";
        case EROFS:
            return "el disco sólo se puede leer";
        default:
            return std::strerror(numero);
    }
}

}  // namespace

// The handle is the file's descriptor.
ArchivoRegistro::~ArchivoRegistro() {
    if (manija_ >= 0) ::close(static_cast<int>(manija_));
}

bool ArchivoRegistro::Abrir(const std::string& ruta, std::string& error) {
    // Append: the system puts every write at the end. Non-blocking: a FIFO
    // with nobody reading would otherwise hold the open for ever. No link as
    // the last component: one planted in a shared folder would have the log
    // written into its target.
    const int fd = ::open(
        ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int numero = errno;
        struct stat enlace {};
        // ELOOP also names a loop of links in the folders on the way.
        error = numero == ELOOP && (::lstat(ruta.c_str(), &enlace) != 0 || !S_ISLNK(enlace.st_mode))
                    ? std::strerror(numero)
                    : PorQue(numero);
        return false;
    }
    struct stat datos {};
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        error = "no es un archivo común; dé la ruta de un archivo";
        ::close(fd);
        return false;
    }
    manija_ = fd;
    return true;
}

bool ArchivoRegistro::Agregar(const QByteArray& texto, std::string& error) {
    // One write, never a second for the rest: with another program appending
    // meanwhile, a rest would land after its line.
    const int fd = static_cast<int>(manija_);
    ssize_t escrito;
    do {
        escrito = ::write(fd, texto.constData(), static_cast<size_t>(texto.size()));
    } while (escrito < 0 && errno == EINTR);
    if (escrito == texto.size()) return true;
    // A short write to a regular file: the disk (or the file's limit) is full.
    error = PorQue(escrito < 0 ? errno : ENOSPC);
    if (escrito > 0) {
        // The offset is where this write ended, whatever others appended
        // before it: the file is cut back to where the line began.
        const off_t fin = ::lseek(fd, 0, SEEK_CUR);
        if (fin < escrito || ::ftruncate(fd, fin - escrito) != 0) {
            error += "; el comienzo de la línea quedó en el archivo y no se pudo quitar";
            return false;
        }
    }
    error += "; el registro quedó como estaba, sin esta línea";
    return false;
}

}  // namespace cotelor
