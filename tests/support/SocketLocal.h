#pragma once

// A UNIX-domain socket bound at a path, left there: a thing under a file's name
// that is no file (POSIX only).

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstddef>

namespace cotelor::prueba {

// False when it could not be made (the path too long for a socket's name).
inline bool SocketEn(const QString& ruta) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un direccion{};
    direccion.sun_family = AF_UNIX;
    const QByteArray camino = QFile::encodeName(ruta);
    if (s < 0 || static_cast<std::size_t>(camino.size()) >= sizeof direccion.sun_path) {
        if (s >= 0) close(s);
        return false;
    }
    std::copy(camino.begin(), camino.end(), direccion.sun_path);
    const bool hecho = bind(s, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) == 0;
    close(s);
    return hecho;
}

}  // namespace cotelor::prueba
