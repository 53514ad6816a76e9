// The printer's port is shared with other programs: cotelor-cli never opens a
// port that a real holder has (picocom's flock, ser2net's lock file serving a
// client, lock files in each form, another cotelor-cli), is seen as the holder
// while it talks, and lets go of everything when it ends, by a signal too.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "ProgramaCli.h"
#include "platform/serial/Tenencia.h"
#include "simulator/SimuladorImpresora.h"
#include "support/PeerTcp.h"
#include "support/Pty.h"

namespace cotelor {
namespace {

using namespace std::chrono_literals;

// Polls `listo` every 20 ms for at most `limite`; true once it holds.
bool Esperar(const std::function<bool()>& listo, std::chrono::milliseconds limite = 5s) {
    for (auto hecho = 0ms; hecho < limite; hecho += 20ms) {
        if (listo()) return true;
        QThread::msleep(20);
    }
    return listo();
}

std::optional<qint64> PidDelFlock(const std::string& dispositivo) {
    struct stat datos {};
    if (stat(dispositivo.c_str(), &datos) != 0) return std::nullopt;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    return PidDeFlock(locks.readAll(), major(datos.st_dev), minor(datos.st_dev),
                      static_cast<quint64>(datos.st_ino));
}

Salida Pedir(const std::string& dispositivo) {
    return Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                   QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
}

std::string EnUsoPor(qint64 pid, const std::string& programa) {
    return "en uso por el proceso " + std::to_string(pid) + " (" + programa + ")";
}

// Another program holds the port, each in its own way: the request is refused
// naming it, nothing reaches the printer, and the holder's lock is left as it
// was.
class OtroPrograma {
  public:
    virtual ~OtroPrograma() = default;
    // Takes the device; false with the reason when it cannot.
    virtual bool Tomar(const std::string& dispositivo, std::string& error) = 0;
    virtual qint64 Pid() const = 0;
    virtual std::string Nombre() const = 0;
    // What must be the same after the refused request.
    virtual QByteArray Huella() const { return {}; }
};

// A process of its own that a lock file names; the lock is written in the
// form given, in /run/lock as serial programs do.
class ConCandado : public OtroPrograma {
  public:
    explicit ConCandado(bool formaQt) : formaQt_(formaQt) {}
    ~ConCandado() override {
        QFile::remove(archivo_);
        proceso_.kill();
        proceso_.waitForFinished();
    }
    bool Tomar(const std::string& dispositivo, std::string& error) override {
        proceso_.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        if (!proceso_.waitForStarted()) {
            error = "no arrancó sleep";
            return false;
        }
        archivo_ = QStringLiteral("/run/lock/") +
                   NombresCandado(QString::fromStdString(dispositivo)).front();
        QFile f(archivo_);
        if (!f.open(QIODevice::WriteOnly)) {
            error = "no se puede escribir en /run/lock";
            return false;
        }
        const QByteArray pid = QByteArray::number(proceso_.processId());
        f.write(formaQt_ ? pid + "\nsleep\nequipo\n" : pid.rightJustified(10, ' ') + '\n');
        return true;
    }
    qint64 Pid() const override { return proceso_.processId(); }
    std::string Nombre() const override { return "sleep"; }
    QByteArray Huella() const override {
        QFile f(archivo_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
    }

  private:
    bool formaQt_;
    QProcess proceso_;
    QString archivo_;
};

// picocom, which holds its port by an flock; it wants a terminal, which
// script(1) gives it.
class Picocom : public OtroPrograma {
  public:
    ~Picocom() override {
        if (pid_ > 0) kill(static_cast<pid_t>(pid_), SIGTERM);
        proceso_.terminate();
        if (!proceso_.waitForFinished(3000)) proceso_.kill();
        proceso_.waitForFinished();
    }
    bool Tomar(const std::string& dispositivo, std::string& error) override {
        if (QStandardPaths::findExecutable(QStringLiteral("picocom")).isEmpty()) {
            error = "picocom no está instalado (scripts/dependencias.sh lo instala)";
            return false;
        }
        proceso_.start(
            QStringLiteral("script"),
            {QStringLiteral("-q"), QStringLiteral("-c"),
             QStringLiteral("picocom -q -b 9600 %1").arg(QString::fromStdString(dispositivo)),
             QStringLiteral("/dev/null")});
        if (!Esperar([&] { return PidDelFlock(dispositivo).has_value(); })) {
            error = "picocom no tomó el puerto";
            return false;
        }
        pid_ = *PidDelFlock(dispositivo);
        return true;
    }
    qint64 Pid() const override { return pid_; }
    std::string Nombre() const override { return "picocom"; }

  private:
    QProcess proceso_;
    qint64 pid_ = 0;
};

// ser2net serving a connected client: it locks the device under the name in
// its configuration, here a link in /dev (it names no pseudo-terminal's lock).
class Ser2netConCliente : public OtroPrograma {
  public:
    ~Ser2netConCliente() override {
        cliente_.abort();
        servidor_.reset();
        if (!enlace_.isEmpty()) QFile::remove(enlace_);
    }
    bool Tomar(const std::string& dispositivo, std::string& error) override {
        if (prueba::Ser2net::Programa().isEmpty()) {
            error = "ser2net no está instalado (scripts/dependencias.sh lo instala)";
            return false;
        }
        enlace_ = QStringLiteral("/dev/cotelor-prueba-%1").arg(QCoreApplication::applicationPid());
        QFile::remove(enlace_);
        if (!QFile::link(QString::fromStdString(dispositivo), enlace_)) {
            error = "no se puede crear un enlace en /dev (hace falta root)";
            return false;
        }
        servidor_ = std::make_unique<prueba::Ser2net>(enlace_.toStdString(), true);
        if (!servidor_->Iniciar()) {
            error = servidor_->Error();
            return false;
        }
        cliente_.connectToHost(QStringLiteral("127.0.0.1"), servidor_->Puerto());
        const QString candado = QStringLiteral("/run/lock/LCK..") + QFileInfo(enlace_).fileName();
        if (!cliente_.waitForConnected(5000) || !Esperar([&] {
                QCoreApplication::processEvents();
                return QFile::exists(candado);
            })) {
            error = "ser2net no tomó el puerto al conectarse un cliente";
            return false;
        }
        QFile f(candado);
        f.open(QIODevice::ReadOnly);
        pid_ = f.readAll().trimmed().toLongLong();
        return pid_ > 0;
    }
    qint64 Pid() const override { return pid_; }
    std::string Nombre() const override { return "ser2net"; }

  private:
    QString enlace_;
    std::unique_ptr<prueba::Ser2net> servidor_;
    QTcpSocket cliente_;
    qint64 pid_ = 0;
};

struct CasoOtro {
    const char* nombre;
    std::function<std::unique_ptr<OtroPrograma>()> crear;
};

void PrintTo(const CasoOtro& c, std::ostream* os) {
    *os << c.nombre;
}

class Compartir : public ::testing::TestWithParam<CasoOtro> {};

TEST_P(Compartir, ElPuertoDeOtroProgramaNoSeAbreNiSeEscribe) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    const std::unique_ptr<OtroPrograma> otro = GetParam().crear();
    std::string error;
    if (!otro->Tomar(dispositivo, error)) GTEST_SKIP() << error;
    const QByteArray antes = otro->Huella();

    const Salida s = Pedir(dispositivo);
    EXPECT_EQ(s.codigo, 2) << s.err;
    EXPECT_NE(s.err.find(EnUsoPor(otro->Pid(), otro->Nombre())), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("no se envió nada a la impresora"), std::string::npos) << s.err;
    EXPECT_EQ(impresora.Tramas(), 0);
    EXPECT_EQ(otro->Huella(), antes);

    // The port list says the same, by the same check.
    const Salida lista = Correr(
        {QStringLiteral("puertos"), QString::fromStdString(dispositivo), QStringLiteral("--json")});
    const QJsonObject puerto = QJsonDocument::fromJson(QByteArray::fromStdString(lista.out))
                                   .object()[QStringLiteral("ports")]
                                   .toArray()
                                   .first()
                                   .toObject();
    EXPECT_EQ(puerto[QStringLiteral("state")].toString(), QStringLiteral("inUse")) << lista.out;
    EXPECT_EQ(puerto[QStringLiteral("holder")][QStringLiteral("pid")].toInteger(), otro->Pid());
    EXPECT_EQ(puerto[QStringLiteral("holder")][QStringLiteral("name")].toString().toStdString(),
              otro->Nombre());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Compartir,
    ::testing::Values(CasoOtro{"CandadoDeDiezCaracteres",
                               [] { return std::make_unique<ConCandado>(false); }},
                      CasoOtro{"CandadoDeQt", [] { return std::make_unique<ConCandado>(true); }},
                      CasoOtro{"PicocomConFlock", [] { return std::make_unique<Picocom>(); }},
                      CasoOtro{"Ser2netSirviendoAUnCliente",
                               [] { return std::make_unique<Ser2netConCliente>(); }}),
    [](const auto& p) { return std::string(p.param.nombre); });

// A lock file whose process is gone holds nothing: the request goes through,
// and no lock of ours is left behind.
TEST(Compartir, UnCandadoMuertoSeReemplaza) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    QProcess muerto;
    muerto.start(QStringLiteral("true"));
    ASSERT_TRUE(muerto.waitForStarted());
    const qint64 pidMuerto = muerto.processId();
    ASSERT_TRUE(muerto.waitForFinished());
    const QString archivo =
        QStringLiteral("/run/lock/") + NombresCandado(QString::fromStdString(dispositivo)).front();
    const std::unique_ptr<const QString, void (*)(const QString*)> quitar(
        &archivo, [](const QString* a) { QFile::remove(*a); });
    {
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no se puede escribir en /run/lock";
        f.write(QByteArray::number(pidMuerto).rightJustified(10, ' ') + '\n');
    }
    const Salida s = Pedir(dispositivo);
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(impresora.Tramas(), 1);
    EXPECT_FALSE(QFile::exists(archivo));
}

// Anyone may leave under the port's lock name something that is no lock: the
// request, the check and the port list all refuse the port by the same rule,
// naming the entry, without waiting on it; nothing reaches the printer and
// the entry is left as it was.
TEST(Compartir, UnaEntradaQueNoSeLeeRetieneParaTodos) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    const QString archivo =
        QStringLiteral("/run/lock/") + NombresCandado(QString::fromStdString(dispositivo)).front();
    const QByteArray camino = QFile::encodeName(archivo);
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray*)> quitar(
        &camino, [](const QByteArray* c) { unlink(c->constData()); });
    const std::pair<const char*, std::function<bool()>> entradas[] = {
        {"FIFO", [&] { return mkfifo(camino.constData(), 0666) == 0; }},
        {"enlace colgante",
         [&] { return symlink("/run/lock/cotelor-no-existe", camino.constData()) == 0; }},
        {"basura", [&] {
             QFile f(archivo);
             return f.open(QIODevice::WriteOnly) && f.write("ni-un-numero\n") > 0;
         }}};
    for (const auto& [nombre, crear] : entradas) {
        if (!crear()) GTEST_SKIP() << "no se puede escribir en /run/lock";
        const Salida pedido = Pedir(dispositivo);
        EXPECT_EQ(pedido.codigo, 2) << nombre << ": " << pedido.err;
        const Salida prueba = Correr({QStringLiteral("probar"), QStringLiteral("--puerto"),
                                      QString::fromStdString(dispositivo)});
        EXPECT_EQ(prueba.codigo, 2) << nombre << ": " << prueba.err;
        for (const std::string& dice : {pedido.err, prueba.err}) {
            EXPECT_NE(dice.find(archivo.toStdString()), std::string::npos)
                << nombre << ": " << dice;
            EXPECT_NE(dice.find("no se puede leer"), std::string::npos) << nombre << ": " << dice;
        }
        const Salida lista = Correr({QStringLiteral("puertos"), QString::fromStdString(dispositivo),
                                     QStringLiteral("--json")});
        const QJsonObject puerto = QJsonDocument::fromJson(QByteArray::fromStdString(lista.out))
                                       .object()[QStringLiteral("ports")]
                                       .toArray()
                                       .first()
                                       .toObject();
        EXPECT_EQ(puerto[QStringLiteral("state")].toString(), QStringLiteral("inUse")) << lista.out;
        EXPECT_TRUE(puerto[QStringLiteral("stateText")].toString().contains(archivo)) << lista.out;
        EXPECT_EQ(impresora.Tramas(), 0);
        struct stat datos {};
        EXPECT_EQ(lstat(camino.constData(), &datos), 0) << nombre << ": se borró";
        unlink(camino.constData());
    }
}

// While it talks, cotelor-cli is the holder by every convention; when it
// ends, on its own or by a signal, it holds nothing.
TEST(Compartir, MientrasHablaEsElPoseedorYAlTerminarNoRetieneNada) {
    sim::Opciones ocupada;
    ocupada.escenario = sim::Escenario::Ocupado;
    ocupada.segundosOcupado = 1.5;
    sim::SimuladorEnHilo impresora(ocupada);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    const QString ruta = QString::fromStdString(dispositivo);

    for (const bool conSenal : {false, true}) {
        const int antes = impresora.Tramas();
        QProcess primero;
        Preparar(primero);
        primero.setArguments({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("--puerto"), ruta});
        QElapsedTimer t;
        t.start();
        primero.start();
        ASSERT_TRUE(Esperar([&] { return impresora.Tramas() > antes; })) << conSenal;
        const qint64 pid = primero.processId();

        // Its lock file, its flock, its exclusive open.
        const Tenencia tenencia = ExaminarDispositivo(ruta);
        EXPECT_EQ(tenencia.estado, FalloApertura::EnUso);
        EXPECT_EQ(tenencia.poseedor, (PoseedorPuerto{pid, "cotelor-cli"}));
        EXPECT_EQ(PidDelFlock(dispositivo), pid);
        const int fd = open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            int exclusivo = 0;
            EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusivo), 0);
            EXPECT_NE(exclusivo, 0);
            close(fd);
        } else {
            EXPECT_EQ(errno, EBUSY);  // as an ordinary user the exclusive open refuses
        }
        // A second cotelor-cli finds it taken and sends nothing.
        const Salida segundo = Pedir(dispositivo);
        EXPECT_EQ(segundo.codigo, 2);
        EXPECT_NE(segundo.err.find(EnUsoPor(pid, "cotelor-cli")), std::string::npos) << segundo.err;

        if (conSenal) primero.terminate();
        const Salida s = Terminar(primero, t);
        if (conSenal) {
            EXPECT_EQ(primero.exitStatus(), QProcess::CrashExit);  // ended by SIGTERM
        } else {
            EXPECT_EQ(s.codigo, 0) << s.err;
        }
        EXPECT_EQ(impresora.Tramas(), antes + 1);
        const Tenencia despues = ExaminarDispositivo(ruta);
        EXPECT_EQ(despues.estado, FalloApertura::Ninguno) << TextoEstado(despues).toStdString();
        EXPECT_EQ(PidDelFlock(dispositivo), std::nullopt);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/run/lock/") + NombresCandado(ruta).front()));
    }
}

// Whether the process has a network socket open (its connection under way).
bool TieneSocket(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& nombre : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char destino[64] = {};
        const QByteArray ruta = fds.filePath(nombre).toLocal8Bit();
        if (readlink(ruta.constData(), destino, sizeof destino - 1) > 0 &&
            std::string(destino).rfind("socket:", 0) == 0)
            return true;
    }
    return false;
}

struct CasoInterrumpido {
    const char* nombre;
    int senal;
    bool conTrama;  // the signal comes after the frame went out
};

void PrintTo(const CasoInterrumpido& c, std::ostream* os) {
    *os << c.nombre;
}

class Interrumpido : public ::testing::TestWithParam<CasoInterrumpido> {};

// Told to end in the middle of a request (a service stop, Ctrl+C, a closed
// terminal), before or after its frame went out: it ends within a few seconds
// by that same signal, lets go of the port and the terminal, and keeps the
// request's record: its line in the log, its JSON, and on stderr that it was
// interrupted and, with the frame out, that the paper should be checked.
TEST_P(Interrumpido, GuardaSuRegistro) {
    const CasoInterrumpido& c = GetParam();
    const std::string nombre = c.senal == SIGINT    ? "SIGINT"
                               : c.senal == SIGTERM ? "SIGTERM"
                                                    : "SIGHUP";
    sim::Opciones ocupada;
    ocupada.escenario = sim::Escenario::Ocupado;
    ocupada.segundosOcupado = 20;
    sim::SimuladorEnHilo impresora(ocupada);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    prueba::EscuchaLlena sinRespuesta;
    ASSERT_TRUE(sinRespuesta.Valida());
    const QString puerto =
        QString::fromStdString(c.conTrama ? dispositivo : sinRespuesta.Direccion());
    QTemporaryDir carpeta;
    const QString registro = carpeta.filePath(QStringLiteral("cierres.log"));

    // With --json, and as a person at a terminal sees it.
    for (const bool conJson : {true, false}) {
        prueba::Pty terminal;
        ASSERT_FALSE(terminal.Esclavo().empty());
        QProcess p;
        Preparar(p);
        p.setArguments(QStringList{QStringLiteral("numeros"), QStringLiteral("1"),
                                   QStringLiteral("2"), QStringLiteral("--puerto"), puerto,
                                   QStringLiteral("--registro"), registro} +
                       (conJson ? QStringList{QStringLiteral("--json")} : QStringList{}));
        p.setStandardErrorFile(QString::fromStdString(terminal.Esclavo()));
        const int tramas = impresora.Tramas();
        p.start();
        ASSERT_TRUE(p.waitForStarted());
        const qint64 pid = p.processId();
        std::string pantalla;
        if (c.conTrama) {
            ASSERT_TRUE(Esperar([&] { return impresora.Tramas() > tramas; }));
            // A person sees the request waiting.
            if (!conJson) {
                ASSERT_TRUE(Esperar([&] {
                    pantalla += terminal.Leer(1 << 12, std::chrono::milliseconds(20));
                    return pantalla.find("Esperando") != std::string::npos;
                }));
            }
        } else {
            ASSERT_TRUE(Esperar([&] { return TieneSocket(pid); }));
        }
        QElapsedTimer desdeLaSenal;
        desdeLaSenal.start();
        ASSERT_EQ(kill(static_cast<pid_t>(pid), c.senal), 0);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(desdeLaSenal.elapsed(), 3000);
        // Ended by the signal itself: a shell says 128 + its number.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), c.senal);
        const int codigo = 128 + c.senal;

        pantalla += terminal.Leer(1 << 16, std::chrono::milliseconds(300));
        const std::string dicho = "cotelor-cli: El pedido se interrumpió (" + nombre + ") ";
        EXPECT_NE(pantalla.find(dicho + (c.conTrama ? "después de enviarlo a la impresora: puede "
                                                      "haber impreso el informe; revise el papel"
                                                    : "antes de enviar nada a la impresora")),
                  std::string::npos)
            << pantalla;
        if (!conJson && c.conTrama) {
            // The waiting line is cleared before the last words.
            EXPECT_EQ(pantalla.substr(pantalla.rfind("\r\x1b[K") + 4).rfind(dicho, 0), 0u)
                << pantalla;
        }
        if (conJson) {
            const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
            EXPECT_EQ(o[QStringLiteral("ok")], QJsonValue(false));
            EXPECT_EQ(o[QStringLiteral("exitCode")], QJsonValue(codigo));
            EXPECT_EQ(o[QStringLiteral("failure")], QJsonValue(QStringLiteral("interrupted")));
            EXPECT_EQ(o[QStringLiteral("signal")], QJsonValue(QString::fromStdString(nombre)));
            EXPECT_EQ(o[QStringLiteral("frameSent")], QJsonValue(c.conTrama));
        }
        // The log: one line more, marked interrupted, never accepted.
        QFile log(registro);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lineas = log.readAll().trimmed().split('\n');
        ASSERT_EQ(lineas.size(), conJson ? 1 : 2);
        const QJsonObject l = QJsonDocument::fromJson(lineas.back()).object();
        EXPECT_EQ(l[QStringLiteral("result")], QJsonValue(QStringLiteral("interrumpido")));
        EXPECT_EQ(l[QStringLiteral("exitCode")], QJsonValue(codigo));
        EXPECT_EQ(l[QStringLiteral("failure")], QJsonValue(QStringLiteral("interrupted")));
        EXPECT_EQ(l[QStringLiteral("signal")], QJsonValue(QString::fromStdString(nombre)));
        EXPECT_EQ(l[QStringLiteral("frameSent")], QJsonValue(c.conTrama));
        EXPECT_EQ(
            l[QStringLiteral("fields")],
            QJsonValue(QJsonArray{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("D")}));
        EXPECT_EQ(l[QStringLiteral("port")], QJsonValue(puerto));

        // Nothing of the port is held.
        if (c.conTrama) {
            const Tenencia despues = ExaminarDispositivo(puerto);
            EXPECT_EQ(despues.estado, FalloApertura::Ninguno) << TextoEstado(despues).toStdString();
            EXPECT_EQ(PidDelFlock(dispositivo), std::nullopt);
            EXPECT_FALSE(
                QFile::exists(QStringLiteral("/run/lock/") + NombresCandado(puerto).front()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compartir, Interrumpido,
                         ::testing::Values(CasoInterrumpido{"SigtermConTrama", SIGTERM, true},
                                           CasoInterrumpido{"SigintConTrama", SIGINT, true},
                                           CasoInterrumpido{"SighupConTrama", SIGHUP, true},
                                           CasoInterrumpido{"SigtermSinTrama", SIGTERM, false},
                                           CasoInterrumpido{"SigintSinTrama", SIGINT, false},
                                           CasoInterrumpido{"SighupSinTrama", SIGHUP, false}),
                         [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor
