/*
 * Drives PuertoQt against a pseudo-terminal whose other end the tests hold. Writing checks exact
 * bytes; waiting is timed, with the process's CPU time read to show the port sleeps rather than
 * spins. Other tests check stale input dropped at open, hang-ups that close the port but keep
 * received bytes, open failures (in use, absent, no permission), settings the line does not take,
 * a line too backed up to write, and lock entries under /run/lock. The fixture opens its port in
 * SetUp; tests needing another starting state build their own. Tests writing /run/lock skip unless
 * root, and the permission test skips as root.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <functional>

#include "platform/serial/PuertoQt.h"
#include "support/PidMuerto.h"
#include "support/Pty.h"
#include "support/Soltador.h"

namespace cotelor {
namespace {

using namespace std::chrono_literals;

using prueba::Pty;

// CPU time used by the whole process, in seconds. A wait that sleeps barely moves it, while one
// that polls in a loop would.
double CpuSegundos() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// pty is declared before puerto, so puerto's initializer reads the name of a pseudo-terminal that
// already exists.
class PuertoQtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(pty.Esclavo().empty()) << "no se pudo crear un pseudoterminal";
        const ResultadoApertura r = puerto.SetPortOpen(true);
        ASSERT_TRUE(r.abierto) << r.texto;
    }
    Pty pty;
    PuertoQt puerto{pty.Esclavo()};
};

TEST_F(PuertoQtTest, OutputEntregaCadaByteEnOrden) {
    std::string todos;
    // Every byte value from 0 to 255 once, in order, so a dropped, translated or reordered byte
    // shows in the comparison.
    for (int i = 0; i < 256; ++i) todos += static_cast<char>(i);
    ASSERT_TRUE(puerto.Output(todos));
    EXPECT_EQ(pty.Leer(todos.size()), todos);
}

TEST_F(PuertoQtTest, EsperarEntradaVuelveAlLlegarUnByte) {
    // The timer can only fire while EsperarEntrada runs Qt's event loop; the test relies on that
    // to deliver the bytes 30 ms into a 5 s wait.
    QTimer::singleShot(30, [this] { pty.Escribir("\x02Z"); });
    QElapsedTimer t;
    t.start();
    puerto.EsperarEntrada(5s);
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_GT(puerto.InBufferCount(), 0);
    EXPECT_EQ(puerto.Input(), "\x02");
    // Input hands out one byte per call; once the buffer is empty it returns "" and the count is
    // 0.
    puerto.EsperarEntrada(1s);  // one byte still waits: returns at once
    EXPECT_EQ(puerto.Input(), "Z");
    EXPECT_EQ(puerto.Input(), "");
    EXPECT_EQ(puerto.InBufferCount(), 0);
}

// A wait with nothing arriving must last at least its full 200 ms, yet use under 0.05 s of CPU.
TEST_F(PuertoQtTest, EsperarEntradaVenceSinGirar) {
    QElapsedTimer t;
    t.start();
    const double cpu = CpuSegundos();
    puerto.EsperarEntrada(200ms);
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_LT(CpuSegundos() - cpu, 0.05);
}

TEST_F(PuertoQtTest, DescartaLoQueLlegoAntesDeAbrir) {
    puerto.SetPortOpen(false);
    // Written while the port is closed; the next open must drop it, so even after a 50 ms wait
    // nothing is buffered.
    pty.Escribir("viejo");
    ASSERT_TRUE(puerto.SetPortOpen(true).abierto);
    puerto.EsperarEntrada(50ms);
    EXPECT_EQ(puerto.InBufferCount(), 0);
}

TEST_F(PuertoQtTest, ElOtroExtremoSeVaYElPuertoSeCierraSinGirar) {
    pty.Cerrar();
    QElapsedTimer t;
    t.start();
    const double cpu = CpuSegundos();
    while (t.elapsed() < 300) puerto.EsperarEntrada(50ms);
    EXPECT_FALSE(puerto.PortOpen());
    EXPECT_TRUE(puerto.Colgado());
    EXPECT_LT(CpuSegundos() - cpu, 0.1);
    EXPECT_FALSE(puerto.Output("x"));
    // An explicit close clears Colgado, so the hang-up flag describes only the current open.
    puerto.SetPortOpen(false);
    EXPECT_FALSE(puerto.Colgado()) << "an explicit close forgets the hang-up";
}

TEST_F(PuertoQtTest, LoRecibidoAntesDelCuelgueSeSirveDespues) {
    // A reply complete before the line went must still be judged: closing the
    // failed port must not drop what it had received.
    pty.Escribir(std::string(1, 2) + "ab");  // STX a b
    puerto.EsperarEntrada(1s);
    // All three bytes are buffered; taking STX leaves 2, and those 2 must survive the hang-up.
    ASSERT_EQ(puerto.InBufferCount(), 3);
    EXPECT_EQ(puerto.Input(), "\x02");
    pty.Cerrar();
    prueba::HastaElCorte(puerto);
    ASSERT_TRUE(puerto.Colgado());
    EXPECT_EQ(puerto.InBufferCount(), 2);
    EXPECT_FALSE(puerto.PortOpen());
    EXPECT_EQ(puerto.Input(), "a");
    EXPECT_EQ(puerto.Input(), "b");
    EXPECT_EQ(puerto.InBufferCount(), 0);
    EXPECT_EQ(puerto.Input(), "");
    EXPECT_TRUE(puerto.Colgado()) << "still hung up once drained";
    EXPECT_FALSE(puerto.Output("x"));
}

TEST_F(PuertoQtTest, ElCuelgueDespiertaLaEspera) {
    QTimer::singleShot(50, [this] { pty.Cerrar(); });
    QElapsedTimer t;
    t.start();
    // Closing the far end 50 ms in must end a 5 s wait well under 1 s, with nothing buffered.
    puerto.EsperarEntrada(5s);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(puerto.Colgado());
    EXPECT_EQ(puerto.InBufferCount(), 0);
    // A new open starts afresh, even one that fails because the line is gone.
    EXPECT_FALSE(puerto.SetPortOpen(true).abierto);
    EXPECT_FALSE(puerto.Colgado());
}

TEST_F(PuertoQtTest, EscribirJustoTrasElCuelgueFalla) {
    // The other end hangs up and the write comes before any event-loop pass could
    // notice: the driver refuses it, and that is a failure, not a frame sent.
    pty.Cerrar();
    EXPECT_FALSE(
        puerto.Output("\x02+;\x03"
                      "006B"));
}

TEST_F(PuertoQtTest, PuertoTomadoPorOtroEstaEnUso) {
    // A second PuertoQt on the same device while the fixture holds it. It must fail as EnUso with
    // a text, then open with Ninguno once the fixture's port is closed.
    PuertoQt otro(pty.Esclavo());
    const ResultadoApertura tomado = otro.SetPortOpen(true);
    EXPECT_FALSE(tomado.abierto);
    EXPECT_FALSE(otro.PortOpen());
    EXPECT_EQ(tomado.fallo, FalloApertura::EnUso);
    EXPECT_FALSE(tomado.texto.empty());
    puerto.SetPortOpen(false);
    const ResultadoApertura libre = otro.SetPortOpen(true);
    EXPECT_TRUE(libre.abierto) << libre.texto;
    EXPECT_EQ(libre.fallo, FalloApertura::Ninguno);
}

TEST_F(PuertoQtTest, AjustesRechazadosDejanLosAnteriores) {
    // A pseudo-terminal always carries 8 bits without parity; baud and stop bits it takes.
    ASSERT_TRUE(puerto.Settings("1200,n,8,2"));
    const Parametros antes = puerto.Ajustes();
    // Parity 'x' is not valid, so the settings are refused, the 1200,n,8,2 values stay, and the
    // port is not closed by it.
    EXPECT_FALSE(puerto.Settings("9600,x,8,1"));
    EXPECT_EQ(puerto.Ajustes(), antes);
    EXPECT_TRUE(puerto.PortOpen());
    // A text the line can carry is accepted while the port is open and becomes what Ajustes
    // reports.
    EXPECT_TRUE(puerto.Settings("9600,n,8,1"));
    EXPECT_EQ(puerto.Ajustes(), (Parametros{9600, Paridad::Ninguna, 8, BitsParada::Uno}));
}

TEST(PuertoQtLleno, UnaTramaQueNoTerminoDeSalirNoSaleDespues) {
    // The printer's end stops reading and the line backs up: the frame cannot get
    // out. Once reported as failed it must never reach the printer later, when the
    // line drains.
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().empty());
    // A second writer on the line, opened before the port claims it for itself.
    const int relleno = open(pty.Esclavo().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(relleno, 0);
    PuertoQt puerto(pty.Esclavo());
    const ResultadoApertura r = puerto.SetPortOpen(true);
    ASSERT_TRUE(r.abierto) << r.texto;
    // Full once the line has taken nothing for 300 ms (the kernel moves bytes
    // between its buffers on its own time, freeing room after a refusal).
    const std::string bloque(4096, 'x');
    pollfd listo{relleno, POLLOUT, 0};
    // Keeps writing 4096-byte blocks while poll reports room within 300 ms. The loop ends once a
    // full 300 ms passes with no room; a refused write may only fail with EAGAIN.
    while (poll(&listo, 1, 300) > 0) {
        if (write(relleno, bloque.data(), bloque.size()) < 0) {
            ASSERT_EQ(errno, EAGAIN);
        }
    }
    close(relleno);

    EXPECT_FALSE(
        puerto.Output("\x02+;\x1C"
                      "1\x1C"
                      "5\x1CT\x03"
                      "017D"));
    // Reads up to 1 MiB (1 << 20) of whatever reached the far end, before and after event-loop
    // passes. Any byte other than the filler 'x' means the failed frame got out.
    std::string llegado = pty.Leer(1 << 20, 100ms);
    puerto.EsperarEntrada(300ms);  // event-loop passes, where a buffered write would go out
    llegado += pty.Leer(1 << 20, 100ms);
    EXPECT_EQ(llegado.find_first_not_of('x'), std::string::npos)
        << "the failed frame reached the printer";
    EXPECT_TRUE(
        puerto.Output("\x02+;\x03"
                      "006B"))
        << "the line works again";
    // The frame is 8 bytes long: STX, '+', ';', ETX and four characters.
    EXPECT_EQ(pty.Leer(8),
              "\x02+;\x03"
              "006B");
}

// Settings a pseudo-terminal does not take: it runs 8 bits without parity whatever
// it is asked, and says nothing about it.
class AjustesNoTomados : public ::testing::TestWithParam<const char*> {};

// Each parameter has a parity other than none or fewer than 8 data bits, which a pseudo-terminal
// does not take. The test checks the line keeps 1200,n,8,2 after the settings are given with the
// port closed, across a further open, and with the port open.
TEST_P(AjustesNoTomados, DejanLosAnterioresAlAbrirYConElPuertoAbierto) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().empty());
    PuertoQt puerto(pty.Esclavo());
    const Parametros anteriores{1200, Paridad::Ninguna, 8, BitsParada::Dos};
    ASSERT_TRUE(puerto.Settings("1200,n,8,2"));
    const ResultadoApertura primera = puerto.SetPortOpen(true);
    ASSERT_TRUE(primera.abierto) << primera.texto;
    ASSERT_EQ(puerto.Ajustes(), anteriores);
    // What the line carries, read back from it: the port's word is not enough.
    const auto enLaLinea = [&] {
        const termios t = pty.Linea();
        return puerto.LineaLleva(anteriores) && cfgetospeed(&t) == B1200;
    };
    ASSERT_TRUE(enLaLinea());
    // Guards each parameter: it must be something the line does not already carry, or the test
    // would prove nothing.
    ASSERT_FALSE(puerto.LineaLleva(*LeerParametros(GetParam())));

    // Given while the port is closed: only the open can tell.
    puerto.SetPortOpen(false);
    // Accepted while closed because nothing can judge it yet; the open then keeps the previous
    // settings and still succeeds.
    EXPECT_TRUE(puerto.Settings(GetParam()));
    const ResultadoApertura segunda = puerto.SetPortOpen(true);
    EXPECT_TRUE(segunda.abierto) << segunda.texto;
    EXPECT_EQ(puerto.Ajustes(), anteriores);
    EXPECT_TRUE(enLaLinea());
    ASSERT_TRUE(puerto.Output("abc"));
    EXPECT_EQ(pty.Leer(3), "abc");

    // The next open works, and still with the previous settings.
    puerto.SetPortOpen(false);
    EXPECT_TRUE(puerto.SetPortOpen(true).abierto);
    EXPECT_EQ(puerto.Ajustes(), anteriores);
    EXPECT_TRUE(enLaLinea());

    // Given while the port is open: refused at once.
    EXPECT_FALSE(puerto.Settings(GetParam()));
    EXPECT_EQ(puerto.Ajustes(), anteriores);
    EXPECT_TRUE(enLaLinea());
    EXPECT_TRUE(puerto.PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Casos, AjustesNoTomados,
                         ::testing::Values("19200,e,8,2", "1200,e,8,2", "1200,o,8,2", "1200,m,8,2",
                                           "1200,s,8,2", "1200,n,7,2", "1200,n,6,2", "1200,n,5,2"),
                         [](const auto& p) {
                             // Test names may hold only letters, digits and underscores, so
                             // "1200,n,7,2" becomes "1200_n_7_2".
                             std::string n = p.param;
                             for (char& c : n)
                                 if (c == ',') c = '_';
                             return n;
                         });

// A port on a device that does not exist, never opened: it waits the whole 100 ms, refuses to
// write and has nothing to read.
TEST(PuertoQtCerrado, EsperaTodoElTiempoYNoEscribe) {
    PuertoQt puerto("/dev/cotelor-no-existe");
    QElapsedTimer t;
    t.start();
    puerto.EsperarEntrada(100ms);
    EXPECT_GE(t.elapsed(), 100);
    EXPECT_FALSE(puerto.Output("x"));
    EXPECT_EQ(puerto.InBufferCount(), 0);
    EXPECT_EQ(puerto.Input(), "");
}

TEST(PuertoQtCerrado, DispositivoAusente) {
    PuertoQt puerto("/dev/cotelor-no-existe");
    // Accepted while closed. The failed open then leaves Ajustes at its default, because no line
    // took the values.
    EXPECT_TRUE(puerto.Settings("1200,n,8,2"));
    const ResultadoApertura r = puerto.SetPortOpen(true);
    EXPECT_FALSE(r.abierto);
    EXPECT_EQ(r.fallo, FalloApertura::Ausente);
    EXPECT_FALSE(r.texto.empty());
    EXPECT_EQ(puerto.Ajustes(), Parametros{}) << "no line took the new settings";
}

TEST(PuertoQtCerrado, PermisoDenegado) {
    // Root is not bound by the file mode, so the chmod to 0 below would not make the open fail.
    if (geteuid() == 0) GTEST_SKIP() << "como root todo dispositivo es accesible";
    Pty pty;
    ASSERT_EQ(chmod(pty.Esclavo().c_str(), 0), 0);
    PuertoQt puerto(pty.Esclavo());
    const ResultadoApertura r = puerto.SetPortOpen(true);
    EXPECT_FALSE(r.abierto);
    EXPECT_EQ(r.fallo, FalloApertura::Permiso);
}

// The real open, against the system's lock folder, where Qt keeps its own
// lock: Qt is asked to open only when no entry there holds the port, and then
// its lock takes the place of a dead program's.
QString CandadoDelSistema(const std::string& dispositivo) {
    // The first of the names NombresCandado gives for the device, placed under /run/lock.
    return QStringLiteral("/run/lock/") +
           NombresCandado(QString::fromStdString(dispositivo)).front();
}

// True only if the file opened (truncated) and every byte of contenido was written.
bool Escribir(const QString& archivo, const QByteArray& contenido) {
    QFile f(archivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(contenido) == contenido.size();
}

QByteArray PrimeraLinea(const QString& archivo) {
    QFile f(archivo);
    // Reads "(no está)" when the file cannot be opened; that converts to 0 with toLongLong, so
    // comparing it with a pid fails.
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("(no está)");
}

struct CasoCandadoReal {
    const char* nombre;
    // Builds the entry at the given path, and is handed the pid of a process that no longer runs.
    // True on success.
    std::function<bool(const QString&, qint64 muerto)> crear;
    bool abre;
    const char* dice;  // when refused
};

void PrintTo(const CasoCandadoReal& c, std::ostream* os) {
    *os << c.nombre;
}

class CandadoReal : public ::testing::TestWithParam<CasoCandadoReal> {};

TEST_P(CandadoReal, SoloSeAbreSiNingunaEntradaLoRetiene) {
    if (geteuid() != 0) GTEST_SKIP() << "escribe en /run/lock: hace falta root";
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().empty());
    const QString archivo = CandadoDelSistema(pty.Esclavo());
    const QByteArray camino = QFile::encodeName(archivo);
    // Does not own camino: the deleter only unlinks the path, on every way out of the test,
    // including a failed ASSERT.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray*)> quitar(
        &camino, [](const QByteArray* c) { unlink(c->constData()); });
    const qint64 muerto = prueba::PidMuerto();
    ASSERT_GT(muerto, 0);
    ASSERT_TRUE(GetParam().crear(archivo, muerto));
    const prueba::Soltador soltador(archivo);

    PuertoQt puerto(pty.Esclavo());
    QElapsedTimer reloj;
    reloj.start();
    const ResultadoApertura r = puerto.SetPortOpen(true);
    // Whatever the entry holds, the open must answer within a second rather than wait on it.
    EXPECT_LT(reloj.elapsed(), 1000) << "esperó a la entrada";
    ASSERT_EQ(r.abierto, GetParam().abre) << r.texto;
    struct stat datos {};
    if (r.abierto) {
        // Opened: the entry now holds this process's pid, and closing the port removes it.
        EXPECT_EQ(PrimeraLinea(archivo).toLongLong(), QCoreApplication::applicationPid());
        puerto.SetPortOpen(false);
        EXPECT_NE(lstat(camino.constData(), &datos), 0) << "quedó un archivo de bloqueo";
        return;
    }
    // Refused: the text names the lock file and the case's reason, and the entry that was there is
    // left in place.
    EXPECT_EQ(r.fallo, FalloApertura::EnUso);
    const std::string texto = r.texto;
    EXPECT_NE(texto.find(archivo.toStdString()), std::string::npos) << texto;
    EXPECT_NE(texto.find(GetParam().dice), std::string::npos) << texto;
    EXPECT_EQ(lstat(camino.constData(), &datos), 0) << "se borró la entrada de otro";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CandadoReal,
    ::testing::Values(
        CasoCandadoReal{"BinarioDeUnMuerto",
                        [](const QString& a, qint64 m) {
                            // The dead pid as four raw bytes, in the machine's own byte order.
                            const auto pid = static_cast<qint32>(m);
                            return Escribir(a, QByteArray(reinterpret_cast<const char*>(&pid), 4));
                        },
                        true, ""},
        CasoCandadoReal{"DeQtDeUnMuertoEnOtroEquipo",
                        [](const QString& a, qint64 m) {
                            // The pid, a program name and a host name, one per line.
                            return Escribir(a,
                                            QByteArray::number(m) + "\ncotelor-cli\notro-equipo\n");
                        },
                        true, ""},
        CasoCandadoReal{"CuatroBytesDeTextoDeUnVivo",
                        [](const QString& a, qint64) { return Escribir(a, "  1\n"); }, false,
                        "en uso por el proceso 1 ("},
        CasoCandadoReal{"Fifo",
                        [](const QString& a, qint64) {
                            return mkfifo(QFile::encodeName(a).constData(), 0666) == 0;
                        },
                        false, "no se puede leer (es una tubería con nombre (FIFO)"},
        CasoCandadoReal{"EnlaceColgante",
                        [](const QString& a, qint64) {
                            return QFile::link(QStringLiteral("/run/lock/cotelor-no-existe"), a);
                        },
                        false, "no se puede leer (es un enlace simbólico que no lleva"},
        CasoCandadoReal{"Basura",
                        [](const QString& a, qint64) { return Escribir(a, "ni-un-numero\n"); },
                        false, "no se puede leer (no dice el número de ningún proceso)"},
        CasoCandadoReal{"Vacio", [](const QString& a, qint64) { return Escribir(a, {}); }, false,
                        "no se puede leer (está vacío)"}),
    [](const auto& p) { return std::string(p.param.nombre); });

// A device named relatively or through a link is checked under each of its
// names, and opened, and locked, under its absolute path.
TEST(PuertoQtNombre, RelativoOPorUnEnlaceSeRevisaYSeAbreComoAbsoluto) {
    if (geteuid() != 0) GTEST_SKIP() << "escribe en /run/lock: hace falta root";
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().empty());
    const QString esclavo = QString::fromStdString(pty.Esclavo());
    const QString numero = QFileInfo(esclavo).fileName();
    QTemporaryDir carpeta;
    ASSERT_TRUE(QFile::link(esclavo, carpeta.filePath(QStringLiteral("impresora"))));
    const QString archivo = CandadoDelSistema(pty.Esclavo());
    const std::unique_ptr<const QString, void (*)(const QString*)> quitar(
        &archivo, [](const QString* a) { QFile::remove(*a); });
    const QString antes = QDir::currentPath();
    // Three ways to reach the same slave: relative from /dev/pts, relative from /dev, and through
    // a link in a temporary folder.
    const std::pair<QString, QString> formas[] = {{QStringLiteral("/dev/pts"), "./" + numero},
                                                  {QStringLiteral("/dev"), "pts/" + numero},
                                                  {carpeta.path(), QStringLiteral("./impresora")}};
    QProcess otro;
    // A live process to hold the entry for the test's duration.
    otro.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(otro.waitForStarted());
    ASSERT_TRUE(
        Escribir(archivo, QByteArray::number(otro.processId()).rightJustified(10, ' ') + '\n'));
    for (const auto& [donde, nombre] : formas) {
        ASSERT_TRUE(QDir::setCurrent(donde));
        PuertoQt puerto(nombre.toStdString());
        const ResultadoApertura r = puerto.SetPortOpen(true);
        EXPECT_FALSE(r.abierto) << nombre.toStdString();
        ASSERT_TRUE(r.poseedor.has_value()) << r.texto;
        EXPECT_EQ(r.poseedor->pid, otro.processId());
    }
    // Once the holder is gone and its entry removed, every form opens, and the entry under the
    // absolute path holds this process's pid.
    otro.kill();
    otro.waitForFinished();
    ASSERT_TRUE(QFile::remove(archivo));
    for (const auto& [donde, nombre] : formas) {
        ASSERT_TRUE(QDir::setCurrent(donde));
        PuertoQt puerto(nombre.toStdString());
        const ResultadoApertura r = puerto.SetPortOpen(true);
        EXPECT_TRUE(r.abierto) << nombre.toStdString() << ": " << r.texto;
        EXPECT_EQ(PrimeraLinea(archivo).toLongLong(), QCoreApplication::applicationPid())
            << nombre.toStdString();
    }
    // Restores the working directory the forms above changed.
    QDir::setCurrent(antes);
}

}  // namespace
}  // namespace cotelor
