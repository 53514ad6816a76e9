// cotelor-cli seen from outside, as its own process: its peak memory while the
// line floods it (ru_maxrss from wait4), and its end when a name server never
// answers. This process stays small and without Qt on purpose: the kernel
// starts a child's peak at the size of the process that spawned it, so a big
// test process would pass its own memory off as the program's.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "simulator/SimuladorImpresora.h"
#include "support/EscuchaLocal.h"

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr long kMaximoKiB = 64 * 1024;  // what a flooded run may take at its peak

std::string Leer(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    std::ostringstream texto;
    texto << f.rdbuf();
    return texto.str();
}

struct Fin {
    int codigo = -1;  // -1: killed after `limite`, or ended by a signal
    long maxRssKiB = 0;
    std::string out, err;
    Reloj::time_point salida{};  // when the first output arrived (pipe mode)
    Reloj::time_point termino{};
};

// Runs `argv` with its output in files of `carpeta` (stdout in a pipe when
// `salidaPorTubo`, to see when it is written), waits at most `limite`, and
// collects it with wait4.
Fin Correr(std::vector<std::string> argv, const fs::path& carpeta, std::chrono::seconds limite,
           bool salidaPorTubo = false) {
    Fin fin;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string out = (carpeta / "out").string(), err = (carpeta / "err").string();
    int tubo[2] = {-1, -1};
    if (salidaPorTubo && ::pipe2(tubo, O_CLOEXEC) != 0) return fin;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    if (salidaPorTubo)
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    else
        posix_spawn_file_actions_addopen(&acciones, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    posix_spawn_file_actions_addopen(&acciones, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, args[0], &acciones, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (tubo[1] >= 0) ::close(tubo[1]);
    if (error != 0) {
        if (tubo[0] >= 0) ::close(tubo[0]);
        return fin;
    }
    const int avisa = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto hasta = Reloj::now() + limite;
    bool termino = false;
    while (!termino && Reloj::now() < hasta) {
        pollfd vigilados[2] = {{avisa, POLLIN, 0}, {tubo[0], POLLIN, 0}};
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(hasta - Reloj::now());
        if (::poll(vigilados, tubo[0] >= 0 ? 2 : 1, static_cast<int>(falta.count())) <= 0) break;
        if (vigilados[1].revents != 0) {
            char bufer[4096];
            const auto n = ::read(tubo[0], bufer, sizeof bufer);
            if (n > 0) {
                if (fin.out.empty()) fin.salida = Reloj::now();
                fin.out.append(bufer, static_cast<std::size_t>(n));
            } else {
                ::close(tubo[0]);
                tubo[0] = -1;
            }
        }
        if (vigilados[0].revents != 0) {
            fin.termino = Reloj::now();
            termino = true;
        }
    }
    if (!termino) ::kill(pid, SIGKILL);
    int estado = 0;
    rusage uso{};
    ::wait4(pid, &estado, 0, &uso);
    if (avisa >= 0) ::close(avisa);
    if (tubo[0] >= 0) {
        char bufer[4096];
        for (ssize_t n; (n = ::read(tubo[0], bufer, sizeof bufer)) > 0;)
            fin.out.append(bufer, static_cast<std::size_t>(n));
        ::close(tubo[0]);
    }
    fin.codigo = termino && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    fin.maxRssKiB = uso.ru_maxrss;
    if (!salidaPorTubo) fin.out = Leer(out);
    fin.err = Leer(err);
    return fin;
}

// A peer on 127.0.0.1 that, once a client connects, writes printable bytes as
// fast as the connection takes them until the client goes or the peer is
// destroyed. Every wait is bounded by a short poll and the stop flag.
class Inundador {
  public:
    Inundador() {
        std::uint16_t puerto = 0;
        escucha_ = cotelor::prueba::EscucharEnLoopback(4, puerto);
        if (escucha_ < 0) return;
        puerto_ = puerto;
        hilo_ = std::thread([this] { Servir(); });
    }
    ~Inundador() {
        parar_ = true;
        if (hilo_.joinable()) hilo_.join();
        if (escucha_ >= 0) ::close(escucha_);
    }
    std::string Direccion() const { return "tcp://127.0.0.1:" + std::to_string(puerto_); }
    bool Valido() const { return puerto_ != 0; }
    long long Enviados() const { return enviados_; }

  private:
    void Servir() {
        std::string bloque(4096, '\0');
        for (std::size_t i = 0; i < bloque.size(); ++i) bloque[i] = static_cast<char>('0' + i % 64);
        while (!parar_) {
            pollfd espera{escucha_, POLLIN, 0};
            if (::poll(&espera, 1, 100) <= 0) continue;
            const int cliente = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (cliente < 0) continue;
            while (!parar_) {
                pollfd lugar{cliente, POLLOUT, 0};
                if (::poll(&lugar, 1, 100) <= 0) continue;
                if ((lugar.revents & (POLLERR | POLLHUP)) != 0) break;
                const auto n = ::send(cliente, bloque.data(), bloque.size(), MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN) break;
                if (n > 0) enviados_ += n;
            }
            ::close(cliente);
        }
    }
    int escucha_ = -1;
    unsigned short puerto_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<long long> enviados_{0};
    std::thread hilo_;
};

fs::path CarpetaNueva(const std::string& nombre) {
    const fs::path carpeta =
        fs::path(testing::TempDir()) / (nombre + "-" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    return carpeta;
}

// A line that floods the program, by pseudo-terminal and by network, with and
// without the trace: the wait ends at --espera-maxima with maxWait, and the
// program's peak stays far below what the flood could have filled.
TEST(DesdeFuera, UnaLineaQueInundaNoLlenaLaMemoria) {
    cotelor::sim::Opciones opciones;
    opciones.escenario = cotelor::sim::Escenario::Inunda;
    cotelor::sim::SimuladorEnHilo pty(opciones);
    const std::string dispositivo = pty.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << pty.Error();
    Inundador red;
    ASSERT_TRUE(red.Valido());
    const fs::path carpeta = CarpetaNueva("cotelor-memoria");

    for (const std::string& puerto : {dispositivo, red.Direccion()}) {
        for (const bool traza : {false, true}) {
            SCOPED_TRACE(puerto + (traza ? " con --traza" : ""));
            std::vector<std::string> argv{COTELOR_CLI, "numeros",         "1", "2",     "--puerto",
                                          puerto,      "--espera-maxima", "3", "--json"};
            if (traza) argv.push_back("--traza");
            const Fin f = Correr(argv, carpeta, 30s);
            EXPECT_EQ(f.codigo, 2) << f.out;
            EXPECT_NE(f.out.find("\"failure\":\"maxWait\""), std::string::npos) << f.out;
            EXPECT_GT(f.maxRssKiB, 0);
            EXPECT_LT(f.maxRssKiB, kMaximoKiB);
            std::printf("  %s%s: memoria máxima %.1f MiB, stderr %zu bytes\n", puerto.c_str(),
                        traza ? " --traza" : "", static_cast<double>(f.maxRssKiB) / 1024.0,
                        f.err.size());
        }
    }
    // The flood really came: far more than the program ever keeps.
    EXPECT_GT(red.Enviados(), 1024 * 1024);
    std::error_code e;
    fs::remove_all(carpeta, e);
}

// A UDP socket on a loopback address that reads every query and answers none.
class ServidorMudo {
  public:
    explicit ServidorMudo(const char* direccion) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in d{};
        d.sin_family = AF_INET;
        d.sin_port = htons(53);
        ::inet_pton(AF_INET, direccion, &d.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
            error_ =
                std::string("no se pudo escuchar en ") + direccion + ":53: " + std::strerror(errno);
            return;
        }
        hilo_ = std::thread([this] {
            char bufer[1500];
            while (!parar_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0 && ::recv(fd_, bufer, sizeof bufer, 0) > 0) ++consultas_;
            }
        });
    }
    ~ServidorMudo() {
        parar_ = true;
        if (hilo_.joinable()) hilo_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& Error() const { return error_; }
    int Consultas() const { return consultas_; }

  private:
    int fd_ = -1;
    std::string error_;
    std::atomic<bool> parar_{false};
    std::atomic<int> consultas_{0};
    std::thread hilo_;
};

// A name server that never answers does not keep the process alive after the
// verdict it printed: the lookup's thread is left behind, not waited for. The
// program runs in a mount namespace of its own whose /etc/resolv.conf names a
// server of this test on 127.0.0.77 that reads the queries and answers none.
TEST(DesdeFuera, UnServidorDeNombresMudoNoDemoraElFin) {
    if (::geteuid() != 0) GTEST_SKIP() << "hace falta root para montar otro /etc/resolv.conf";
    const fs::path carpeta = CarpetaNueva("cotelor-nombres");
    {
        const Fin prueba = Correr({"/usr/bin/unshare", "-m", "true"}, carpeta, 10s);
        if (prueba.codigo != 0) GTEST_SKIP() << "unshare -m no funciona aquí: " << prueba.err;
    }
    ServidorMudo servidor("127.0.0.77");
    if (!servidor.Error().empty()) GTEST_SKIP() << servidor.Error();
    const fs::path resolv = carpeta / "resolv.conf";
    // The resolver would go on far longer than the program's five seconds.
    std::ofstream(resolv) << "nameserver 127.0.0.77\noptions timeout:30 attempts:3\n";

    const Fin f = Correr({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                          "mount --bind \"$1\" /etc/resolv.conf && exec \"$2\" probar --puerto "
                          "tcp://impresora.ejemplo:4001 --json",
                          "sh", resolv.string(), COTELOR_CLI},
                         carpeta, 60s, true);
    ASSERT_NE(f.codigo, -1) << "no terminó en 60 s: " << f.out << f.err;
    EXPECT_EQ(f.codigo, 2) << f.err;
    EXPECT_NE(f.out.find("\"verdict\":\"cannotOpen\""), std::string::npos) << f.out;
    EXPECT_GT(servidor.Consultas(), 0) << "el programa no preguntó al servidor de la prueba";
    ASSERT_FALSE(f.out.empty());
    const auto despues =
        std::chrono::duration_cast<std::chrono::milliseconds>(f.termino - f.salida);
    EXPECT_LT(despues, 1000ms) << "terminó " << despues.count() << " ms después del veredicto";
    std::printf("  veredicto: %s  fin %lld ms después\n", f.out.c_str(),
                static_cast<long long>(despues.count()));
    std::error_code e;
    fs::remove_all(carpeta, e);
}

}  // namespace
