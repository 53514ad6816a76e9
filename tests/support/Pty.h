#pragma once

// A pseudo-terminal whose slave a port under test opens; the test holds the
// master, the printer's end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor::prueba {

class Pty {
  public:
    Pty() {
        // Not inherited: a program started meanwhile would keep the line up.
        maestro_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (maestro_ < 0 || grantpt(maestro_) != 0 || unlockpt(maestro_) != 0) return;
        esclavo_ = ptsname(maestro_);
        // Raw before anything is written, so no byte is translated on its way.
        const int fd = open(esclavo_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        close(fd);
    }
    ~Pty() { Cerrar(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The printer's end goes away: the slave's line is hung up.
    void Cerrar() {
        if (maestro_ >= 0) close(maestro_);
        maestro_ = -1;
    }
    const std::string& Esclavo() const { return esclavo_; }
    void Escribir(const std::string& s) const {
        ASSERT_EQ(write(maestro_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Everything the port sent, until `n` bytes or `silencio` without input.
    std::string Leer(std::size_t n,
                     std::chrono::milliseconds silencio = std::chrono::seconds(1)) const {
        std::string r;
        char buf[512];
        pollfd p{maestro_, POLLIN, 0};
        while (r.size() < n && poll(&p, 1, static_cast<int>(silencio.count())) > 0) {
            const ssize_t k = read(maestro_, buf, sizeof buf);
            if (k <= 0) break;
            r.append(buf, static_cast<std::size_t>(k));
        }
        return r;
    }
    // The line's terminal settings as the slave has them: on Linux the master
    // reads back its slave's.
    termios Linea() const {
        termios t{};
        tcgetattr(maestro_, &t);
        return t;
    }

  private:
    int maestro_ = -1;
    std::string esclavo_;
};

// Event-loop passes, for at most two seconds, until the port sees its line
// gone (bytes waiting would make the port's own wait return at once).
inline void HastaElCorte(PuertoSerie& puerto) {
    QElapsedTimer t;
    t.start();
    while (!puerto.Colgado() && t.elapsed() < 2000) {
        QEventLoop bucle;
        QTimer::singleShot(10, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
}

}  // namespace cotelor::prueba
