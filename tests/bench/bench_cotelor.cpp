// How fast and how light the link is on this machine, over a real
// pseudo-terminal with QSerialPort and the Qt services, as the front ends run it:
//   1. CPU used while a reply is awaited through a ten-second silence;
//   2. time from the printer's last reply byte to PFEjecutaComando returning;
//   3. exchanges per second against a simulated printer that answers at once;
// and 1 and 2 again over a TCP connection on 127.0.0.1 (PuertoTcp), with this
// program as the printer behind the port.
// Usage: bench_cotelor [--silencio S] [--muestras N] [--segundos S]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/network/PuertoTcp.h"
#include "simulator/SimuladorImpresora.h"
#include "support/EnlacePty.h"

namespace {

using namespace cotelor;
using Reloj = std::chrono::steady_clock;

double Segundos(Reloj::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuProceso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The test suite's link stack on a real port, opened here or the run ends.
struct Enlace : prueba::EnlacePty {
    explicit Enlace(const std::string& dispositivo, double escalaReloj = 1.0)
        : prueba::EnlacePty(dispositivo, escalaReloj) {
        puerto.Settings(prueba::kAjustes);
        if (const ResultadoApertura r = puerto.SetPortOpen(true); !r.abierto) {
            std::fprintf(stderr, "no se pudo abrir %s: %s\n", dispositivo.c_str(), r.texto.c_str());
            std::exit(1);
        }
    }
};

// The measurement cannot go on without its line: say why and stop.
[[noreturn]] void Morir(const char* que) {
    std::perror(que);
    std::exit(1);
}

// A bare pseudo-terminal whose master end this program drives itself, so the
// moment the last byte goes out is known exactly.
class Pty {
  public:
    Pty() {
        maestro_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (maestro_ < 0 || grantpt(maestro_) != 0 || unlockpt(maestro_) != 0) Morir("pty");
        termios modo{};
        tcgetattr(maestro_, &modo);
        cfmakeraw(&modo);
        tcsetattr(maestro_, TCSANOW, &modo);
        ruta_ = ptsname(maestro_);
        // Our own slave end keeps the line up between the client's opens.
        esclavo_ = open(ruta_.c_str(), O_RDWR | O_NOCTTY);
        if (esclavo_ < 0) Morir("pty esclavo");
    }
    ~Pty() {
        close(esclavo_);
        close(maestro_);
    }
    const std::string& Ruta() const { return ruta_; }
    int Maestro() const { return maestro_; }

  private:
    int maestro_ = -1;
    int esclavo_ = -1;
    std::string ruta_;
};

// The link on a TCP connection to 127.0.0.1, with this program's end of it.
class EnlaceTcp {
  public:
    explicit EnlaceTcp(double escalaReloj = 1.0) : plataforma(escalaReloj) {
        escucha_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof dir;
        if (escucha_ < 0 || bind(escucha_, reinterpret_cast<sockaddr*>(&dir), largo) != 0 ||
            listen(escucha_, 1) != 0 ||
            getsockname(escucha_, reinterpret_cast<sockaddr*>(&dir), &largo) != 0)
            Morir("escucha TCP");
        puerto_ = std::make_unique<PuertoTcp>(DireccionTcp{"127.0.0.1", ntohs(dir.sin_port)});
        puerto_->Settings(prueba::kAjustes);
        if (const ResultadoApertura r = puerto_->SetPortOpen(true); !r.abierto)
            Morir(r.texto.c_str());
        formulario.FijarPuerto(*puerto_);
        // The connection is already complete in the queue; take our end of it.
        otroExtremo_ = accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
        if (otroExtremo_ < 0) Morir("accept");
        // A device server relays the line's bytes as they come. Without this the
        // split reply below would wait on the system's coalescing of small
        // writes (Nagle's rule meeting the client's delayed acknowledgement).
        const int si = 1;
        setsockopt(otroExtremo_, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);
    }
    EnlaceTcp(const EnlaceTcp&) = delete;
    EnlaceTcp& operator=(const EnlaceTcp&) = delete;
    ~EnlaceTcp() {
        close(otroExtremo_);
        close(escucha_);
    }
    int OtroExtremo() const { return otroExtremo_; }
    prueba::PlataformaGrabadora plataforma;
    Formulario formulario;  // given the port once it is connected
    EnlaceFiscal fiscal{formulario, plataforma};

  private:
    int escucha_ = -1;
    int otroExtremo_ = -1;
    std::unique_ptr<PuertoTcp> puerto_;
};

std::string Suma(const std::string& t) {
    unsigned s = 0;
    for (unsigned char c : t) s += c;
    char d[8];
    std::snprintf(d, sizeof d, "%04X", s & 0xFFFFu);
    return d;
}

double Percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void PrepararCampos(EnlaceFiscal& enlace) {
    enlace.PFLimpiaCampos();
    PFAgregaCampo(enlace, "1");
    PFAgregaCampo(enlace, "5");
    PFAgregaCampo(enlace, "T");
}

// 1. Nobody answers: the link waits out its deadline in the event loop.
template <class E>
void MedirSilencio(E& enlace, const char* medio, double escala) {
    PrepararCampos(enlace.fiscal);
    rusage ru0{}, ru1{};
    getrusage(RUSAGE_SELF, &ru0);
    const double cpu0 = CpuProceso();
    const auto t0 = Reloj::now();
    short campos = 2;
    const bool ok = enlace.fiscal.PFEjecutaComando(kCmdAuditoriaNumeros, campos);
    const double pared = Segundos(Reloj::now() - t0);
    const double cpu = CpuProceso() - cpu0;
    getrusage(RUSAGE_SELF, &ru1);
    std::printf("Espera de respuesta en silencio, %s (reloj x%g)\n", medio, escala);
    std::printf("  resultado              %s (%zu cajas)\n", ok ? "verdadero" : "falso",
                enlace.plataforma.cajas.size());
    std::printf("  duración               %.3f s\n", pared);
    std::printf("  CPU del proceso        %.4f s = %.3f %% de un núcleo (objetivo < 1 %%)\n", cpu,
                100.0 * cpu / pared);
    std::printf("  cambios de contexto    %ld voluntarios, %ld involuntarios\n",
                ru1.ru_nvcsw - ru0.ru_nvcsw, ru1.ru_nivcsw - ru0.ru_nivcsw);
}

// 2. Latency from the reply's last byte on the line to the verified reply;
// `extremoImpresora` is the printer's end (the pty master or the TCP peer).
void MedirLatencia(EnlaceFiscal& enlace, int extremoImpresora, const char* medio, int muestras) {
    std::vector<std::atomic<std::int64_t>> escrito(static_cast<std::size_t>(muestras));
    std::atomic<bool> fallo{false};

    std::thread impresora([&] {
        std::string entrada;
        for (int i = 0; i < muestras; ++i) {
            // Read one whole frame: up to ETX and its four checksum digits.
            std::size_t etx;
            while ((etx = entrada.find('\x03')) == std::string::npos || entrada.size() < etx + 5) {
                pollfd p{extremoImpresora, POLLIN, 0};
                if (poll(&p, 1, 5000) <= 0) {
                    fallo = true;
                    return;
                }
                char b[256];
                const auto n = read(extremoImpresora, b, sizeof b);
                if (n > 0) entrada.append(b, static_cast<std::size_t>(n));
            }
            const std::string trama = entrada.substr(0, etx + 5);
            entrada.erase(0, etx + 5);
            const std::size_t stx = trama.find('\x02');
            std::string cuerpo = std::string("\x02") + trama.substr(stx + 1, 2) +
                                 "\x1c"
                                 "0600"
                                 "\x1c"
                                 "0600\x03";
            const std::string respuesta = cuerpo + Suma(cuerpo);
            // All but the last byte, a pause so the link is waiting again, then
            // the last byte with its time.
            if (write(extremoImpresora, respuesta.data(), respuesta.size() - 1) < 0) fallo = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            escrito[static_cast<std::size_t>(i)] = Reloj::now().time_since_epoch().count();
            if (write(extremoImpresora, &respuesta.back(), 1) != 1) fallo = true;
        }
    });

    std::vector<double> us;
    int malos = 0;
    for (int i = 0; i < muestras && !fallo; ++i) {
        PrepararCampos(enlace);
        short campos = 2;
        const bool ok = enlace.PFEjecutaComando(kCmdAuditoriaNumeros, campos);
        const auto fin = Reloj::now().time_since_epoch().count();
        if (!ok) {
            ++malos;
            continue;
        }
        us.push_back(static_cast<double>(fin - escrito[static_cast<std::size_t>(i)]) / 1000.0);
    }
    impresora.join();
    if (us.empty()) {
        std::printf("Latencia: sin muestras válidas\n");
        return;
    }
    std::printf("Último byte de la respuesta -> PFEjecutaComando verdadero, %s (%zu muestras)\n",
                medio, us.size());
    std::printf("  mediana                %.1f µs (objetivo < 1000 µs)\n", Percentil(us, 0.5));
    std::printf("  p90 / p99 / máximo     %.1f / %.1f / %.1f µs\n", Percentil(us, 0.9),
                Percentil(us, 0.99), Percentil(us, 1.0));
    if (malos > 0) std::printf("  intercambios fallidos  %d\n", malos);
}

// 3. Back-to-back exchanges against a printer that answers at once.
void MedirCaudal(double segundos) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    if (dispositivo.empty()) {
        std::fprintf(stderr, "simulador: %s\n", impresora.Error().c_str());
        std::exit(1);
    }
    Enlace enlace(dispositivo);
    int hechos = 0, malos = 0;
    const double cpu0 = CpuProceso();
    const auto t0 = Reloj::now();
    while (Segundos(Reloj::now() - t0) < segundos) {
        if (!PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito()) ++malos;
        ++hechos;
    }
    const double pared = Segundos(Reloj::now() - t0);
    const double cpu = CpuProceso() - cpu0;
    std::printf("Intercambios seguidos contra el simulador sin demora\n");
    std::printf("  intercambios           %d en %.2f s (%d fallidos)\n", hechos, pared, malos);
    std::printf("  por segundo            %.0f\n", hechos / pared);
    std::printf("  CPU del proceso        %.0f %% de un núcleo (enlace y simulador)\n",
                100.0 * cpu / pared);
}

double Opcion(int argc, char** argv, const char* nombre, double porDefecto) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], nombre) == 0) return std::atof(argv[i + 1]);
    return porDefecto;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double silencio = Opcion(argc, argv, "--silencio", 10);
    const int muestras = static_cast<int>(Opcion(argc, argv, "--muestras", 1000));
    const double segundos = Opcion(argc, argv, "--segundos", 5);
    // The link's deadline is ten seconds of its clock; a shorter silence runs the
    // clock faster to match.
    const double escala = silencio > 0 && silencio < 10 ? 10.0 / silencio : 1.0;
    {
        Pty pty;
        Enlace enlace(pty.Ruta(), escala);
        MedirSilencio(enlace, "pseudoterminal", escala);
    }
    {
        Pty pty;
        Enlace enlace(pty.Ruta());
        MedirLatencia(enlace.fiscal, pty.Maestro(), "pseudoterminal", std::max(muestras, 1));
    }
    MedirCaudal(segundos);
    {
        EnlaceTcp enlace(escala);
        MedirSilencio(enlace, "TCP en 127.0.0.1", escala);
    }
    {
        EnlaceTcp enlace;
        MedirLatencia(enlace.fiscal, enlace.OtroExtremo(), "TCP en 127.0.0.1",
                      std::max(muestras, 1));
    }
    return 0;
}
