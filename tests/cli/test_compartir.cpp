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
#include <QThread>
#include <functional>

#include "ProgramaCli.h"
#include "platform/serial/Tenencia.h"
#include "simulator/SimuladorImpresora.h"
#include "support/PeerTcp.h"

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

}  // namespace
}  // namespace cotelor
