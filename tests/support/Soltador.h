#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cotelor::prueba {

// A reader stuck opening a FIFO is let go after three seconds (and every
// tenth of a second after that), so that a check that waits on one fails its
// test instead of hanging it.
class Soltador {
  public:
    explicit Soltador(const QString& archivo)
        : hilo_([this, camino = QFile::encodeName(archivo)] {
              std::unique_lock<std::mutex> l(m_);
              auto espera = std::chrono::milliseconds(3000);
              while (!cv_.wait_for(l, espera, [this] { return fin_; })) {
                  const int fd = open(camino.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) close(fd);
                  espera = std::chrono::milliseconds(100);
              }
          }) {}
    ~Soltador() {
        {
            std::lock_guard<std::mutex> l(m_);
            fin_ = true;
        }
        cv_.notify_all();
        hilo_.join();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool fin_ = false;
    std::thread hilo_;
};

}  // namespace cotelor::prueba
