/*
 * Turns SIGINT, SIGTERM and SIGHUP into an event. The handler writes the signal's number as one
 * byte into a non-blocking pipe, and a QSocketNotifier on the read end calls Tomar on the event
 * loop. Tomar runs alTerminar, restores the default action and raises the signal again. The pipe
 * is made once per process and shared by every FinOrdenado. The constructor keeps the previous
 * actions and the destructor puts them back.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "platform/desktop/FinOrdenado.h"

namespace cotelor {

namespace {

constexpr std::array kSenales{SIGINT, SIGTERM, SIGHUP};

// Written by the handler, read on the event loop.
int tuberia[2] = {-1, -1};

void AlRecibirSenal(int senal) {
    // errno is saved and restored so the interrupted code does not see it changed by write.
    const int guardado = errno;
    const auto numero = static_cast<unsigned char>(senal);
    [[maybe_unused]] const auto escrito = ::write(tuberia[1], &numero, 1);
    errno = guardado;
}

}  // namespace

struct FinOrdenado::Impl {
    std::function<void(int)> alTerminar;
    std::array<struct sigaction, kSenales.size()> anteriores{};
    std::unique_ptr<QSocketNotifier> aviso;

    // Takes a signal from the pipe, if one came: runs alTerminar and ends by it.
    void Tomar() {
        unsigned char senal = 0;
        // The pipe is non-blocking, so with nothing in it read fails and Tomar returns at once;
        // Atender relies on this.
        if (::read(tuberia[0], &senal, 1) != 1) return;
        // Turned off first, so a second signal during alTerminar starts no second Tomar, from the
        // loop or from Atender.
        aviso->setEnabled(false);
        if (alTerminar) alTerminar(senal);
        // Ends by the signal itself, so whoever waits on the program sees why
        // it ended.
        struct sigaction porDefecto {};
        // The default action is restored before raise, so the raised signal ends the process
        // instead of coming back to the handler.
        porDefecto.sa_handler = SIG_DFL;
        sigemptyset(&porDefecto.sa_mask);
        ::sigaction(senal, &porDefecto, nullptr);
        ::raise(senal);
    }
};

FinOrdenado::FinOrdenado(std::function<void()> alTerminar)
    : FinOrdenado(std::function<void(int)>([alTerminar = std::move(alTerminar)](int) {
          if (alTerminar) alTerminar();
      })) {}

FinOrdenado::FinOrdenado(std::function<void(int)> alTerminar) : impl_(std::make_unique<Impl>()) {
    impl_->alTerminar = std::move(alTerminar);
    // If pipe2 fails, no notifier or handler is installed, and both Atender and the destructor
    // then do nothing.
    if (tuberia[0] < 0 && ::pipe2(tuberia, O_CLOEXEC | O_NONBLOCK) != 0) return;
    impl_->aviso = std::make_unique<QSocketNotifier>(tuberia[0], QSocketNotifier::Read);
    QObject::connect(impl_->aviso.get(), &QSocketNotifier::activated, impl_->aviso.get(),
                     [impl = impl_.get()] { impl->Tomar(); });
    struct sigaction accion {};
    accion.sa_handler = AlRecibirSenal;
    sigemptyset(&accion.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    accion.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSenales.size(); ++i)
        ::sigaction(kSenales[i], &accion, &impl_->anteriores[i]);
}

FinOrdenado::~FinOrdenado() {
    // Without a notifier no handler was installed, so there is nothing to restore.
    if (!impl_->aviso) return;
    for (std::size_t i = 0; i < kSenales.size(); ++i)
        ::sigaction(kSenales[i], &impl_->anteriores[i], nullptr);
}

void FinOrdenado::Atender() {
    if (impl_->aviso && impl_->aviso->isEnabled()) impl_->Tomar();
}

std::string NombreDeSenal(int senal) {
    switch (senal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            // Any other signal is named by its number, for example "señal 10".
            return "señal " + std::to_string(senal);
    }
}

}  // namespace cotelor
