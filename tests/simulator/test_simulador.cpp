// The simulator over a real pseudo-terminal, seen from a raw serial client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "simulator/SimuladorImpresora.h"

extern char** environ;

namespace {

using cotelor::sim::Escenario;
using cotelor::sim::Opciones;
using cotelor::sim::SimuladorEnHilo;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Our own rule, independent of the simulator's: the sum of the bytes from
// STX to ETX as four upper-case hex digits (`desvio` more, for a wrong one).
std::string ConSuma(const std::string& cuerpo, unsigned desvio = 0) {
    unsigned suma = desvio;
    for (const char c : cuerpo) suma += static_cast<unsigned char>(c);
    char digitos[8];
    std::snprintf(digitos, sizeof digitos, "%04X", suma % 65536u);
    return cuerpo + digitos;
}

// Sequence 47, command 0x3B, fields "1", "5", "T": checksum 017D.
const std::string kTrama("\x02\x2F\x3B\x1C\x31\x1C\x35\x1C\x54\x03\x30\x31\x37\x44", 14);
const std::string kRespuesta =
    "\x02/;\x1c"
    "0600\x1c"
    "0600\x03"
    "0233";

// The status request: sequence 33, command 0x2A, no data field.
const std::string kPedidoEstado(
    "\x02\x21\x2A\x03"
    "0050");

// What a printer answering 0600, 0600 sends back for a frame with this
// sequence and command: STX, both, the two status words, ETX and checksum.
std::string Respuesta(char secuencia, char comando, unsigned desvioSuma = 0) {
    return ConSuma(std::string{'\x02', secuencia, comando, '\x1c'} +
                       "0600\x1c"
                       "0600\x03",
                   desvioSuma);
}

// The simulator's answer to `trama` under each scenario, whatever its command.
std::string EsperadaPara(const std::string& trama, Escenario escenario) {
    const char secuencia = trama[1];
    const char comando = trama[2];
    const std::string respuesta = Respuesta(secuencia, comando);
    switch (escenario) {
        case Escenario::Normal:
        case Escenario::ByteAByte:
            return respuesta;
        case Escenario::Ocupado:  // a second of busy: DC2 at 0 and at 0.5 s
            return "\x12\x12" + respuesta;
        case Escenario::Nak:
            return "\x15";
        case Escenario::Silencio:
            return "";
        case Escenario::ChecksumErroneo:
            return Respuesta(secuencia, comando, 1);
        case Escenario::SecuenciaErronea:  // the next sequence number, 127 wrapping to 32
            return Respuesta(secuencia == 127 ? char{32} : char(secuencia + 1), comando);
        case Escenario::ComandoErroneo:
            return Respuesta(secuencia, char(comando + 1));
        case Escenario::CuerpoCorto:
            return ConSuma(std::string{'\x02', secuencia, '\x03'});
        case Escenario::BasuraPrevia:
            return std::string("\x00\xFF\r", 3) + respuesta;
        case Escenario::Eco:
            return trama;
        case Escenario::Desaparece:
        case Escenario::Aleatorio:
        case Escenario::Charlatan:
        case Escenario::Inunda:
        case Escenario::OcupadoSinFin:
            break;
    }
    return "?";
}

// A serial client in raw mode on the slave side, reading with poll time-outs.
class Cliente {
  public:
    explicit Cliente(const std::string& ruta) {
        fd_ = ::open(ruta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios modo{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &modo) == 0) {
            ::cfmakeraw(&modo);
            ::tcsetattr(fd_, TCSANOW, &modo);
        }
    }
    ~Cliente() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Abierto() const { return fd_ >= 0; }

    void Enviar(std::string_view bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `cuantos` bytes have arrived in all, the line hangs up or `limite` passes.
    bool EsperarBytes(std::size_t cuantos, std::chrono::milliseconds limite = 3s) {
        const auto fin = Reloj::now() + limite;
        while (recibido.size() < cuantos && !colgado && Reloj::now() < fin) LeerHasta(fin);
        return recibido.size() >= cuantos;
    }
    // Keeps reading for `duracion`, to catch anything that should not come.
    void Escuchar(std::chrono::milliseconds duracion) {
        const auto fin = Reloj::now() + duracion;
        while (!colgado && Reloj::now() < fin) LeerHasta(fin);
    }
    std::chrono::milliseconds Entre(std::size_t desde, std::size_t hasta) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(llegadas.at(hasta) -
                                                                     llegadas.at(desde));
    }
    void Olvidar() {
        recibido.clear();
        llegadas.clear();
    }

    std::string recibido;
    std::vector<Reloj::time_point> llegadas;
    bool colgado = false;

  private:
    void LeerHasta(Reloj::time_point fin) {
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now());
        pollfd vigilado{fd_, POLLIN, 0};
        if (::poll(&vigilado, 1, static_cast<int>(std::max<long long>(falta.count(), 0))) <= 0)
            return;
        char bufer[512];
        const auto leidos = ::read(fd_, bufer, sizeof bufer);
        if (leidos <= 0) {
            colgado = leidos == 0 || errno != EAGAIN;
            return;
        }
        const auto ahora = Reloj::now();
        recibido.append(bufer, static_cast<std::size_t>(leidos));
        llegadas.insert(llegadas.end(), static_cast<std::size_t>(leidos), ahora);
    }
    int fd_ = -1;
};

struct Pausa {
    std::size_t desde = 0, hasta = 0;
    std::chrono::milliseconds minima{0};
};

struct Caso {
    std::string nombre;
    Escenario escenario;
    std::string trama;
    std::string esperado;
    Pausa pausa;
};

std::vector<Caso> Casos() {
    // Every scenario answers the audit command and the status request alike.
    const std::pair<const char*, std::string> tramas[] = {{"", kTrama}, {"estado_", kPedidoEstado}};
    std::vector<Caso> casos{
        Caso{"suma_de_la_trama_erronea_da_nak",
             Escenario::Normal,
             kTrama.substr(0, kTrama.size() - 1) + "E",
             "\x15",
             {}},
        Caso{"suma_de_la_trama_en_minusculas_da_nak",
             Escenario::Normal,
             kTrama.substr(0, kTrama.size() - 1) + "d",
             "\x15",
             {}},
    };
    for (const auto& [prefijo, trama] : tramas) {
        const auto caso = [&](const char* nombre, Escenario e, Pausa pausa = {}) {
            casos.push_back(
                Caso{prefijo + std::string(nombre), e, trama, EsperadaPara(trama, e), pausa});
        };
        const auto largo = EsperadaPara(trama, Escenario::Normal).size();
        caso("normal", Escenario::Normal);
        caso("ocupado", Escenario::Ocupado, {0, 2, 950ms});
        caso("nak", Escenario::Nak);
        caso("silencio", Escenario::Silencio);
        caso("checksum", Escenario::ChecksumErroneo);
        caso("secuencia", Escenario::SecuenciaErronea);
        caso("comando", Escenario::ComandoErroneo);
        caso("corto", Escenario::CuerpoCorto);
        caso("basura", Escenario::BasuraPrevia, {2, 3, 50ms});
        caso("byte_a_byte", Escenario::ByteAByte, {0, largo - 1, (largo - 1) * 1ms});
        caso("eco", Escenario::Eco);
    }
    return casos;
}

Opciones Con(Escenario escenario, double segundosOcupado = 1.0, unsigned semilla = 1) {
    Opciones opciones;
    opciones.escenario = escenario;
    opciones.segundosOcupado = segundosOcupado;
    opciones.semilla = semilla;
    return opciones;
}

class PorEscenario : public testing::TestWithParam<Caso> {};

TEST_P(PorEscenario, RespondeConLaFormaDelEscenario) {
    const Caso& caso = GetParam();
    SimuladorEnHilo simulador(Con(caso.escenario));
    const auto ruta = simulador.Iniciar();
    ASSERT_FALSE(ruta.empty()) << simulador.Error();
    Cliente cliente(ruta);
    ASSERT_TRUE(cliente.Abierto());

    cliente.Enviar(caso.trama);
    cliente.EsperarBytes(caso.esperado.size());
    cliente.Escuchar(caso.esperado.empty() ? 300ms : 100ms);

    EXPECT_EQ(cliente.recibido, caso.esperado);
    EXPECT_EQ(simulador.Tramas(), 1);
    EXPECT_EQ(simulador.UltimoEscenario(), caso.escenario);
    if (caso.pausa.minima > 0ms && cliente.recibido == caso.esperado) {
        EXPECT_GE(cliente.Entre(caso.pausa.desde, caso.pausa.hasta), caso.pausa.minima);
    }
}

INSTANTIATE_TEST_SUITE_P(Simulador, PorEscenario, testing::ValuesIn(Casos()),
                         [](const auto& parametro) { return parametro.param.nombre; });

TEST(Simulador, ArmaTramasPartidasYSeguidasYContestaCadaUnaUnaVez) {
    SimuladorEnHilo simulador;
    Cliente cliente(simulador.Iniciar());
    ASSERT_TRUE(cliente.Abierto());
    const std::string segunda = ConSuma(
        "\x02"
        "0;\x03");

    cliente.Enviar("ruido" + kTrama.substr(0, 5));
    std::this_thread::sleep_for(30ms);  // so the simulator reads the frame in two pieces
    cliente.Enviar(kTrama.substr(5) + segunda);
    const std::string esperado = kRespuesta + ConSuma(
                                                  "\x02"
                                                  "0;\x1c"
                                                  "0600\x1c"
                                                  "0600\x03");
    cliente.EsperarBytes(esperado.size());
    cliente.Escuchar(200ms);

    EXPECT_EQ(cliente.recibido, esperado);
    EXPECT_EQ(simulador.Tramas(), 2);
}

// The status request carries no data field; the answer carries the two
// status words and nothing else, as they are set.
TEST(Simulador, ContestaElPedidoDeEstadoConLasDosPalabrasDeEstado) {
    auto opciones = Con(Escenario::Normal);
    opciones.estadoImpresora = "C080";
    opciones.estadoFiscal = "0C01";
    SimuladorEnHilo simulador(opciones);
    Cliente cliente(simulador.Iniciar());
    ASSERT_TRUE(cliente.Abierto());

    cliente.Enviar(kPedidoEstado);
    const std::string esperado =
        "\x02!*\x1c"
        "C080\x1c"
        "0C01\x03"
        "0237";
    cliente.EsperarBytes(esperado.size());
    cliente.Escuchar(100ms);

    EXPECT_EQ(cliente.recibido, esperado);
    EXPECT_EQ(simulador.Tramas(), 1);
}

// The devices that are not a printer send on their own, from the start and
// without end, and a frame never changes what they send: no reply, no NAK.
TEST(Simulador, LosQueNoSonImpresoraMandanSinQueLesPidanYNuncaUnaTrama) {
    const std::string linea =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    struct Emisor {
        const char* nombre;
        Escenario escenario;
        std::size_t minimo;  // bytes in each 600 ms at least
    };
    for (const Emisor& c : {Emisor{"charlatan", Escenario::Charlatan, 2 * linea.size()},
                            Emisor{"inunda", Escenario::Inunda, 256 * 1024}}) {
        SCOPED_TRACE(c.nombre);
        SimuladorEnHilo simulador(Con(c.escenario));
        Cliente cliente(simulador.Iniciar());
        ASSERT_TRUE(cliente.Abierto());
        cliente.Escuchar(600ms);
        const std::size_t antes = cliente.recibido.size();
        EXPECT_GE(antes, c.minimo);
        cliente.Enviar(kTrama);
        cliente.Escuchar(600ms);
        EXPECT_GE(cliente.recibido.size() - antes, c.minimo);
        EXPECT_EQ(simulador.Tramas(), 1);
        EXPECT_EQ(cliente.recibido.find_first_of(std::string("\x02\x03\x12\x15\x1c", 5)),
                  std::string::npos);
        if (c.escenario == Escenario::Charlatan) {
            // Whole lines, one after another, a few a second.
            const std::string& r = cliente.recibido;
            const std::size_t lineas = r.size() / linea.size();
            EXPECT_EQ(r.substr(0, lineas * linea.size()), [&] {
                std::string todas;
                for (std::size_t i = 0; i < lineas; ++i) todas += linea;
                return todas;
            }());
            EXPECT_LE(lineas, 10u);
        }
        EXPECT_FALSE(cliente.colgado);
    }
}

// Busy for ever: DC2 every half second after the frame, nothing else; a second
// frame does not double them.
TEST(Simulador, OcupadoSinFinSoloMandaDc2) {
    SimuladorEnHilo simulador(Con(Escenario::OcupadoSinFin));
    Cliente cliente(simulador.Iniciar());
    ASSERT_TRUE(cliente.Abierto());
    cliente.Escuchar(300ms);
    EXPECT_EQ(cliente.recibido, "");
    cliente.Enviar(kTrama);
    cliente.Escuchar(1250ms);
    EXPECT_EQ(cliente.recibido, "\x12\x12\x12");
    if (cliente.recibido.size() == 3) {
        EXPECT_GE(cliente.Entre(0, 2), 950ms);
    }
    cliente.Enviar(kPedidoEstado);
    cliente.Escuchar(1000ms);
    EXPECT_EQ(cliente.recibido.find_first_not_of('\x12'), std::string::npos);
    EXPECT_GE(cliente.recibido.size(), 4u);
    EXPECT_LE(cliente.recibido.size(), 6u);
    EXPECT_EQ(simulador.Tramas(), 2);
}

std::vector<Escenario> SorteoDe(unsigned semilla, int tramas) {
    SimuladorEnHilo simulador(Con(Escenario::Aleatorio, 0.2, semilla));
    Cliente cliente(simulador.Iniciar());
    std::vector<Escenario> sorteados;
    for (int i = 0; i < tramas; ++i) {
        cliente.Olvidar();
        cliente.Enviar(kTrama);
        cliente.EsperarBytes(1);  // every fault drawn answers something
        const auto escenario = simulador.UltimoEscenario();
        // A busy spell of 0.2 s: one DC2, then the answer.
        const auto esperado =
            escenario == Escenario::Ocupado ? "\x12" + kRespuesta : EsperadaPara(kTrama, escenario);
        cliente.EsperarBytes(esperado.size());
        EXPECT_EQ(cliente.recibido, esperado) << "trama " << i;
        sorteados.push_back(escenario);
    }
    const auto ultimo = cliente.recibido;
    cliente.Escuchar(50ms);
    EXPECT_EQ(cliente.recibido, ultimo);
    EXPECT_EQ(simulador.Tramas(), tramas);
    return sorteados;
}

TEST(Simulador, AleatorioSorteaLoMismoConLaMismaSemilla) {
    const auto primero = SorteoDe(7, 20);
    const auto segundo = SorteoDe(7, 20);
    EXPECT_EQ(primero, segundo);
    EXPECT_GE(std::set(primero.begin(), primero.end()).size(), 4u);
}

TEST(Simulador, DesapareceYVuelveEnOtroDispositivoAlQueApuntaElEnlace) {
    namespace fs = std::filesystem;
    const fs::path enlace =
        fs::path(testing::TempDir()) / ("cotelor-impresora-" + std::to_string(::getpid()));
    std::string ruta;
    {
        auto opciones = Con(Escenario::Desaparece);
        opciones.enlace = enlace.string();
        SimuladorEnHilo simulador(opciones);
        ruta = simulador.Iniciar();
        ASSERT_FALSE(ruta.empty()) << simulador.Error();
        EXPECT_EQ(fs::read_symlink(enlace), ruta);

        Cliente primero(enlace.string());
        primero.Enviar(kTrama);
        primero.Escuchar(2s);
        EXPECT_TRUE(primero.colgado);
        EXPECT_EQ(primero.recibido, kRespuesta.substr(0, kRespuesta.size() / 2));

        const auto nueva = simulador.Dispositivo();
        EXPECT_NE(nueva, ruta);
        EXPECT_EQ(fs::read_symlink(enlace), nueva);
        Cliente segundo(enlace.string());
        ASSERT_TRUE(segundo.Abierto());
        segundo.Enviar(kTrama);
        segundo.EsperarBytes(kRespuesta.size());
        EXPECT_EQ(segundo.recibido, kRespuesta);
        EXPECT_EQ(simulador.Tramas(), 2);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(enlace)));
}

// The executable as a parent starts it: pipes on its standard output and
// error, and on its standard input either a pipe or the file `archivoEntrada`
// ("/dev/null", "/dev/zero"). One still running at the end is killed.
class Proceso {
  public:
    explicit Proceso(std::vector<std::string> argumentos, const char* archivoEntrada = nullptr) {
        argumentos.insert(argumentos.begin(), COTELOR_SIMULADOR);
        std::vector<char*> argv;
        for (auto& a : argumentos) argv.push_back(a.data());
        argv.push_back(nullptr);
        int tubos[3][2];
        for (auto& t : tubos) EXPECT_EQ(::pipe2(t, O_CLOEXEC), 0);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        if (archivoEntrada != nullptr)
            posix_spawn_file_actions_addopen(&acciones, 0, archivoEntrada, O_RDONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&acciones, tubos[0][0], 0);
        posix_spawn_file_actions_adddup2(&acciones, tubos[1][1], 1);
        posix_spawn_file_actions_adddup2(&acciones, tubos[2][1], 2);
        EXPECT_EQ(::posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&acciones);
        ::close(tubos[0][0]);
        ::close(tubos[1][1]);
        ::close(tubos[2][1]);
        entrada = tubos[0][1];
        salida = tubos[1][0];
        errores = tubos[2][0];
    }
    ~Proceso() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (const int fd : {entrada, salida, errores})
            if (fd >= 0) ::close(fd);
    }
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;

    void CerrarEntrada() {
        ::close(entrada);
        entrada = -1;
    }

    // Whether it has ended, without waiting.
    bool Termino() {
        int estado = 0;
        if (pid <= 0 || ::waitpid(pid, &estado, WNOHANG) == 0) return pid <= 0;
        pid = -1;
        fin = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        return true;
    }

    // Its exit status once it ends, waiting at most five seconds (-1: ended
    // by a signal, or still running then and killed).
    int Fin() {
        if (Termino()) return fin;
        const int avisa = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (avisa >= 0) {
            pollfd vigilado{avisa, POLLIN, 0};
            if (::poll(&vigilado, 1, 5000) <= 0) ::kill(pid, SIGKILL);
            ::close(avisa);
        }
        int estado = 0;
        ::waitpid(pid, &estado, 0);
        pid = -1;
        fin = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        return fin;
    }

    // CPU time used so far (user and system), from /proc; none without it.
    std::optional<std::chrono::duration<double>> Cpu() const {
        std::ifstream archivo("/proc/" + std::to_string(pid) + "/stat");
        std::string linea;
        if (!std::getline(archivo, linea) || linea.rfind(')') == linea.npos) return std::nullopt;
        // The fields after the command name, which is in parentheses and may
        // hold blanks, from the third (state) on: utime and stime are the
        // 14th and 15th.
        std::istringstream campos(linea.substr(linea.rfind(')') + 1));
        std::string campo;
        double ticks = 0;
        for (int n = 3; n <= 15 && campos >> campo; ++n)
            if (n >= 14) ticks += std::stod(campo);
        return std::chrono::duration<double>(ticks / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    }

    pid_t pid = -1;
    int entrada = -1, salida = -1, errores = -1;

  private:
    int fin = -1;
};

// Reads until `fin` is seen (or end of file when empty), at most five seconds.
std::string LeerHasta(int fd, std::string_view fin = {}) {
    std::string texto;
    const auto limite = Reloj::now() + 5s;
    while (Reloj::now() < limite && (fin.empty() || texto.find(fin) == texto.npos)) {
        pollfd vigilado{fd, POLLIN, 0};
        if (::poll(&vigilado, 1, 100) <= 0) continue;
        char bufer[256];
        const auto leidos = ::read(fd, bufer, sizeof bufer);
        if (leidos <= 0) break;
        texto.append(bufer, static_cast<std::size_t>(leidos));
    }
    return texto;
}

// The device it announces on its first line; empty when none came.
std::string Dispositivo(Proceso& proceso) {
    const auto linea = LeerHasta(proceso.salida, "\n");
    if (!linea.starts_with("/dev/") || !linea.ends_with('\n')) return {};
    return linea.substr(0, linea.size() - 1);
}

// Whatever its standard input is (a pipe kept open, one closed at once, end
// of file, endless zeros), it serves until a signal.
TEST(Ejecutable, SirveHastaUnaSenalSeaCualSeaSuEntrada) {
    struct Entrada {
        const char* nombre;
        const char* archivo;
        bool cerrarTubo;
    };
    for (const Entrada& entrada :
         {Entrada{"tubo abierto", nullptr, false}, Entrada{"tubo cerrado", nullptr, true},
          Entrada{"/dev/null", "/dev/null", false}, Entrada{"/dev/zero", "/dev/zero", false}}) {
        SCOPED_TRACE(entrada.nombre);
        Proceso proceso({"--estado-fiscal", "8000"}, entrada.archivo);
        if (entrada.cerrarTubo) proceso.CerrarEntrada();
        const auto dispositivo = Dispositivo(proceso);
        ASSERT_FALSE(dispositivo.empty());
        // Long enough for an end of input to have been noticed.
        pollfd vigilado{proceso.salida, POLLIN, 0};
        ::poll(&vigilado, 1, 300);
        EXPECT_FALSE(proceso.Termino());

        Cliente cliente(dispositivo);
        ASSERT_TRUE(cliente.Abierto());
        cliente.Enviar(kTrama);
        const std::string esperado =
            "\x02/;\x1c"
            "0600\x1c"
            "8000\x03"
            "0235";
        cliente.EsperarBytes(esperado.size());
        EXPECT_EQ(cliente.recibido, esperado);
        ::kill(proceso.pid, SIGTERM);
        EXPECT_EQ(proceso.Fin(), 0);
    }
}

// Standard input on /dev/zero is never read: waiting for frames costs no CPU.
TEST(Ejecutable, ConLaEntradaEnDevZeroNoGastaCpu) {
    Proceso proceso({}, "/dev/zero");
    ASSERT_FALSE(Dispositivo(proceso).empty());
    const auto antes = proceso.Cpu();
    if (!antes) GTEST_SKIP() << "sin /proc/PID/stat no se mide la CPU de un proceso";
    std::this_thread::sleep_for(1s);
    const auto despues = proceso.Cpu();
    ASSERT_TRUE(despues);
    EXPECT_LT((*despues - *antes).count(), 0.2) << "segundos de CPU en un segundo de espera";
    ::kill(proceso.pid, SIGTERM);
    EXPECT_EQ(proceso.Fin(), 0);
}

// SIGINT, SIGTERM and SIGHUP end it cleanly: status 0, and its link is gone.
TEST(Ejecutable, UnaSenalLoTerminaConEstado0YSinElEnlace) {
    namespace fs = std::filesystem;
    for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(senal));
        const fs::path enlace =
            fs::path(testing::TempDir()) /
            ("cotelor-senal-" + std::to_string(::getpid()) + "-" + std::to_string(senal));
        Proceso proceso({"--enlace", enlace.string()}, "/dev/null");
        const auto dispositivo = Dispositivo(proceso);
        ASSERT_FALSE(dispositivo.empty());
        EXPECT_EQ(fs::read_symlink(enlace), dispositivo);
        ::kill(proceso.pid, senal);
        EXPECT_EQ(proceso.Fin(), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(enlace)));
    }
}

TEST(Ejecutable, RechazaOpcionesMalasConMensajeYSalida64) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> casos{
        {{"--puerto", "x"}, "opción desconocida"},
        {{"--escenario", "raro"}, "escenario desconocido"},
        {{"--estado-fiscal", "123456789"}, "dígitos hexadecimales"},
        {{"--estado-impresora", "06\t0"}, "caracteres imprimibles"},
        {{"--segundos-ocupado", "-1"}, "--segundos-ocupado"},
        {{"--semilla"}, "falta el valor"},
    };
    for (const auto& [argumentos, mensaje] : casos) {
        SCOPED_TRACE(argumentos.front());
        Proceso proceso(argumentos);
        const auto errores = LeerHasta(proceso.errores);
        EXPECT_NE(errores.find(mensaje), errores.npos) << errores;
        EXPECT_EQ(proceso.Fin(), 64);
    }
}

}  // namespace
