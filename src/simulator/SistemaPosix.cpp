/*
 * Implements the simulator's POSIX system layer: a raw, non-blocking pseudo-terminal, a pipe that
 * wakes the simulator's thread, one poll over both, and a self-pipe for the end signals.
 * Pty::Abrir must succeed before Leer, Escribir or the line half of Esperar mean anything; while
 * no line is open Esperar watches only the wake-up. Leer and Escribir turn EAGAIN into 0, so
 * callers wait in Esperar and retry instead of blocking. The signal handler only writes one byte
 * to a pipe whose read end the caller watches.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "simulator/Sistema.h"

namespace cotelor::sim {

namespace {

// Setting -1 after closing makes a second call, from Cerrar or a destructor, do nothing.
void CerrarDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

// Adds O_NONBLOCK to the existing flags instead of replacing them; false if either fcntl fails.
bool NoBloqueante(int descriptor) {
    const int banderas = ::fcntl(descriptor, F_GETFL);
    return banderas >= 0 && ::fcntl(descriptor, F_SETFL, banderas | O_NONBLOCK) == 0;
}

// cfmakeraw turns off echo, line buffering, signal characters and byte translation, so every byte
// passes unchanged both ways.
bool ModoCrudo(int descriptor) {
    termios modo{};
    if (::tcgetattr(descriptor, &modo) != 0) return false;
    ::cfmakeraw(&modo);
    return ::tcsetattr(descriptor, TCSANOW, &modo) == 0;
}

// Reads errno as it stands, so it must be called right after the failing call.
std::string Motivo(const char* paso) {
    return std::string(paso) + ": " + std::strerror(errno);
}

// Self-pipe of the end signals: the handler writes [1], the caller watches [0]; both stay -1 until
// DescriptorDeSenalesDeFin creates them.
int tuberiaSenales[2] = {-1, -1};

// Does only async-signal-safe work, one write, and restores errno so the interrupted code sees its
// own error. On the non-blocking pipe a full buffer just drops the byte, and a byte already
// pending keeps the read end readable.
extern "C" void AlRecibirSenal(int) {
    const int guardado = errno;
    const char marca = 1;
    [[maybe_unused]] const auto escrito = ::write(tuberiaSenales[1], &marca, 1);
    errno = guardado;
}

}  // namespace

Pty::~Pty() {
    Cerrar();
}

bool Pty::Abrir(std::string& error) {
    // Closing first lets Abrir be called again on an open Pty, replacing its line.
    Cerrar();
    maestro_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (maestro_ < 0) {
        error = Motivo("posix_openpt");
        return false;
    }
    // Raw before the first byte: a cooked line would echo the client's frame
    // back to it and translate CR, both fatal to a binary protocol.
    const char* nombre = nullptr;
    // grantpt and unlockpt make the slave openable; ptsname's text is copied into ruta_ at once.
    if (::grantpt(maestro_) != 0 || ::unlockpt(maestro_) != 0 || !ModoCrudo(maestro_) ||
        !NoBloqueante(maestro_) || (nombre = ::ptsname(maestro_)) == nullptr) {
        error = Motivo("pseudoterminal");
        Cerrar();
        return false;
    }
    ruta_ = nombre;
    // Our own slave descriptor keeps the line up while no client has it open;
    // without it the master reports a hang-up (EIO) on every read.
    esclavo_ = ::open(ruta_.c_str(), O_RDWR | O_NOCTTY);
    // Any failure closes both descriptors and clears the path, leaving Abierto() false.
    if (esclavo_ < 0 || !ModoCrudo(esclavo_)) {
        error = Motivo(ruta_.c_str());
        Cerrar();
        return false;
    }
    return true;
}

void Pty::Cerrar() {
    CerrarDescriptor(esclavo_);
    CerrarDescriptor(maestro_);
    ruta_.clear();
}

// Lets a caller open a new line in another Pty and swap it in; the old line then goes with that
// other Pty's Cerrar or destructor.
void Pty::Intercambiar(Pty& otra) noexcept {
    std::swap(maestro_, otra.maestro_);
    std::swap(esclavo_, otra.esclavo_);
    std::swap(ruta_, otra.ruta_);
}

// EINTR retries, EAGAIN on the non-blocking master (nothing waiting) gives 0, and a read of zero
// bytes or any other error, such as the hang-up EIO, gives -1.
long Pty::Leer(char* destino, std::size_t tamano) {
    for (;;) {
        const auto leidos = ::read(maestro_, destino, tamano);
        if (leidos > 0) return leidos;
        if (leidos < 0 && errno == EINTR) continue;
        if (leidos < 0 && errno == EAGAIN) return 0;
        return -1;
    }
}

// A partial count is returned as is, so the caller writes the rest later.
long Pty::Escribir(const char* datos, std::size_t tamano) {
    for (;;) {
        const auto escritos = ::write(maestro_, datos, tamano);
        if (escritos >= 0) return escritos;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return -1;
    }
}

Despertador::Despertador() {
    int extremos[2];
    // If pipe2 fails both ends stay -1 and Valido() is false; non-blocking ends keep Despertar and
    // Vaciar from ever blocking.
    if (::pipe2(extremos, O_CLOEXEC | O_NONBLOCK) == 0) {
        leer_ = extremos[0];
        escribir_ = extremos[1];
    }
}

Despertador::~Despertador() {
    CerrarDescriptor(leer_);
    CerrarDescriptor(escribir_);
}

// One byte keeps the read end readable until Vaciar; a failed write on a full pipe is ignored, as
// a wake-up is already pending.
void Despertador::Despertar() {
    const char marca = 1;
    [[maybe_unused]] const auto escrito = ::write(escribir_, &marca, 1);
}

// Drains every pending byte, so many Despertar calls collapse into one wake-up and the next
// Esperar blocks again.
void Despertador::Vaciar() {
    char basura[64];
    while (::read(leer_, basura, sizeof basura) > 0) {
    }
}

Preparado Esperar(const Pty& pty, bool escribir, const Despertador& despertador, int milisegundos) {
    // The wake-up is entry 0 so it is watched even with no line: with cuantos 1, poll looks at
    // entry 0 only.
    pollfd vigilados[2] = {{despertador.Descriptor(), POLLIN, 0}, {pty.Descriptor(), POLLIN, 0}};
    if (escribir) vigilados[1].events |= POLLOUT;
    const nfds_t cuantos = pty.Abierto() ? 2 : 1;
    Preparado preparado;
    // A timeout or a poll failure, EINTR included, returns all three flags false.
    if (::poll(vigilados, cuantos, milisegundos) <= 0) return preparado;
    preparado.despertado = (vigilados[0].revents & POLLIN) != 0;
    // A hang-up or error counts as readable so the read reports it.
    preparado.leer = (vigilados[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    preparado.escribir = (vigilados[1].revents & POLLOUT) != 0;
    return preparado;
}

int DescriptorDeSenalesDeFin() {
    // The pipe is created on the first call only; a later call reinstalls the handlers and returns
    // the same descriptor.
    if (tuberiaSenales[0] < 0 && ::pipe2(tuberiaSenales, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction accion {};
    accion.sa_handler = AlRecibirSenal;
    sigemptyset(&accion.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    accion.sa_flags = SA_RESTART;
    // SIGHUP too: a terminal that closes ends it as cleanly as kill does.
    for (const int senal : {SIGINT, SIGTERM, SIGHUP})
        if (::sigaction(senal, &accion, nullptr) != 0) return -1;
    return tuberiaSenales[0];
}

}  // namespace cotelor::sim
