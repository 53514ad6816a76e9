// Who holds a device and the port list: lock files, /proc/locks, process names,
// stable names and reasons on trees of the test's own, then a real
// pseudo-terminal free, held each way, and named by a link.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/ListaPuertos.h"
#include "platform/serial/PuertoQt.h"
#include "support/ComoOtroUsuario.h"
#include "support/PidMuerto.h"
#include "support/Soltador.h"

namespace cotelor {
namespace {

// A device's name as the user would give it, read once.
DireccionPuerto Direccion(const QString& nombre) {
    return *LeerDireccion(nombre.toStdString());
}

struct CasoCandado {
    const char* nombre;
    QByteArray contenido;
    std::optional<PoseedorPuerto> esperado;
};

// Lets gtest print a case by its name instead of dumping its bytes, so a failure names the case.
void PrintTo(const CasoCandado& c, std::ostream* os) {
    *os << c.nombre;
}

// Copies the four raw bytes of the pid in host byte order, giving a lock in binary form, which is
// neither ten-character nor Qt text.
QByteArray Binario(qint32 pid) {
    return QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid);
}

// Fixture with no state of its own: each instance runs one CasoCandado from the list below.
class Candado : public ::testing::TestWithParam<CasoCandado> {};

// LeerCandado reads only the content, with no /proc lookup. The whole result is compared, so a
// program name read where the case expects none fails too.
TEST_P(Candado, SeLeeElProceso) {
    EXPECT_EQ(LeerCandado(GetParam().contenido), GetParam().esperado);
}

// Traced cases: ten spaces-padded characters give pid 4321 and no name. Qt's form of pid, program
// and host gives 4321 and "ser2net". The bare four characters "4321" are the same length as the
// binary form, yet are expected as text. "0\n" names no process. The last lambda names each
// generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Casos, Candado,
    ::testing::Values(CasoCandado{"UucpDiezCaracteres", "      4321\n", PoseedorPuerto{4321, {}}},
                      CasoCandado{"DeQt", "4321\nser2net\ncaja2\n",
                                  PoseedorPuerto{4321, "ser2net"}},
                      CasoCandado{"BinarioDeCuatroBytes", Binario(4321), PoseedorPuerto{4321, {}}},
                      CasoCandado{"CuatroDigitosSonTexto", "4321", PoseedorPuerto{4321, {}}},
                      CasoCandado{"Vacio", "", std::nullopt},
                      CasoCandado{"Basura", "abc\n", std::nullopt},
                      CasoCandado{"Cero", "0\n", std::nullopt}),
    [](const auto& p) { return std::string(p.param.nombre); });

// The lock name is "LCK.." plus the path below /dev with each '/' written as '_': /dev/pts/3999
// gives LCK..pts_3999. The device need not exist.
TEST(Candado, NombresDelArchivo) {
    EXPECT_EQ(NombresCandado(QStringLiteral("/dev/cotelor-no-existe")),
              QStringList{"LCK..cotelor-no-existe"});
    EXPECT_EQ(NombresCandado(QStringLiteral("/dev/pts/3999")), QStringList{"LCK..pts_3999"});
    // A link is known by its own name and by the device's.
    QTemporaryDir dir;
    const QString enlace = dir.filePath(QStringLiteral("impresora"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), enlace));
    // A link outside /dev gives two names, in this order: its whole path with every '/' as '_',
    // then the target's name. Callers that take front() get the link's own name.
    EXPECT_EQ(NombresCandado(enlace),
              (QStringList{"LCK.." + QString(enlace).replace('/', '_'), "LCK..null"}));
}

// Each line of the text has the /proc/locks layout. The last three arguments are compared with the
// "major:minor:inode" field, so (0, 0x1a, 3) is matched against "00:1a:3".
TEST(Candado, FlockDeLaListaDelSistema) {
    const QByteArray locks =
        "1: POSIX  ADVISORY  WRITE 900 fe:00:123 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 4321 00:1a:3 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 55 00:1a:3 0 EOF\n"
        "3: FLOCK  ADVISORY  WRITE 77 00:1a:30 0 EOF\n";
    // Both the FLOCK line and the "->" line below it name 00:1a:3. The expected pid is 4321 from
    // the first, not 55 from the "->" line.
    EXPECT_EQ(PidDeFlock(locks, 0, 0x1a, 3), 4321);
    // Inode 30 is its own entry with pid 77. The inode must match exactly: 3 must not match 30,
    // and 30 must not match 3.
    EXPECT_EQ(PidDeFlock(locks, 0, 0x1a, 30), 77);
    EXPECT_EQ(PidDeFlock(locks, 0xfe, 0, 123), std::nullopt);  // a POSIX lock is not an flock
    // No line names inode 4, so no pid is found.
    EXPECT_EQ(PidDeFlock(locks, 0, 0x1a, 4), std::nullopt);
}

// A system of the test's own: a device file, a lock folder and a /proc with
// the processes that the case needs.
class Sistema {
  public:
    // Builds dev, locks and proc under one temporary root, then creates an empty regular file at
    // dev/ttyUSB0. The device is outside /dev, so its lock name comes from its whole path.
    Sistema() {
        for (const char* c : {"dev", "locks", "proc"}) QDir(raiz_.path()).mkpath(c);
        QFile dispositivo(Dispositivo());
        dispositivo.open(QIODevice::WriteOnly);
    }
    QString Dispositivo() const { return raiz_.filePath(QStringLiteral("dev/ttyUSB0")); }
    QString Locks() const { return raiz_.filePath(QStringLiteral("locks")); }
    QString Proc() const { return raiz_.filePath(QStringLiteral("proc")); }
    // `linea`: the command line as /proc has it, words ended by NUL.
    void Proceso(qint64 pid, const char* comm, const QByteArray& linea = {}) {
        const QString dir = QStringLiteral("%1/%2").arg(Proc()).arg(pid);
        QDir().mkpath(dir);
        QFile nombre(dir + QStringLiteral("/comm"));
        nombre.open(QIODevice::WriteOnly);
        nombre.write(QByteArray(comm) + '\n');
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        cmdline.open(QIODevice::WriteOnly);
        cmdline.write(linea);
    }
    // Writes under the first of the device's lock names, the one built from its full path.
    // PoseedorPorCandado is expected to look there.
    void Candado(const QByteArray& contenido) {
        QFile f(QDir(Locks()).filePath(NombresCandado(Dispositivo()).front()));
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
    }

  private:
    // Deleted together with the object, so every test gets a fresh tree and leaves nothing behind.
    QTemporaryDir raiz_;
};

TEST(Poseedor, PorCandadoDeUnProcesoVivoConSuNombreDelSistema) {
    Sistema s;
    s.Proceso(4321, "ser2net");
    s.Candado("4321\notro-nombre\ncaja2\n");
    // The lock claims "otro-nombre", but the expected name is the comm of the live pid. The name
    // comes from /proc, not from the lock.
    EXPECT_EQ(PoseedorPorCandado(s.Dispositivo(), {{s.Locks()}, s.Proc()}),
              (PoseedorPuerto{4321, "ser2net"}));
}

TEST(Poseedor, ElNombreCompletoNoElDeQuinceLetras) {
    Sistema s;
    // comm holds only the first fifteen letters. The expected full name is the base name of the
    // first word of cmdline. The explicit length keeps the embedded NULs, which would otherwise
    // end the array at the first one.
    s.Proceso(4321, "cotelor-simulad", QByteArray("/usr/bin/cotelor-simulador\0--escenario\0", 40));
    s.Candado("      4321\n");
    EXPECT_EQ(PoseedorPorCandado(s.Dispositivo(), {{s.Locks()}, s.Proc()}),
              (PoseedorPuerto{4321, "cotelor-simulador"}));
}

// Only pid 10 has a /proc entry. The lock names 4321, which has none, so the lock is treated as an
// orphan and no holder is returned.
TEST(Poseedor, UnCandadoHuerfanoNoCuentaPorMasNuevoQueSea) {
    Sistema s;
    s.Proceso(10, "bash");
    s.Candado("      4321\n");
    EXPECT_EQ(PoseedorPorCandado(s.Dispositivo(), {{s.Locks()}, s.Proc()}), std::nullopt);
}

// Only a link whose target exists is kept. The map's key is the target's canonical path and its
// value is the link's path, so the dangling link leaves exactly one entry.
TEST(RutasEstables, CadaEnlaceConSuDispositivo) {
    Sistema s;
    QTemporaryDir porId;
    ASSERT_TRUE(
        QFile::link(s.Dispositivo(), porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/no/existe"), porId.filePath("usb-desenchufado")));
    const auto rutas = RutasEstables(porId.path());
    ASSERT_EQ(rutas.size(), 1u);
    EXPECT_EQ(rutas.begin()->first, QFileInfo(s.Dispositivo()).canonicalFilePath());
    EXPECT_EQ(rutas.begin()->second, porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0"));
}

// EIO is expected to count as Ausente, like ENOENT, ENXIO and ENODEV. EINVAL is outside every
// group and gives Otro. The streamed errno names the failing row.
TEST(Motivos, DelNumeroDeError) {
    const std::pair<int, FalloApertura> tabla[] = {
        {EACCES, FalloApertura::Permiso}, {EPERM, FalloApertura::Permiso},
        {EBUSY, FalloApertura::EnUso},    {ENOENT, FalloApertura::Ausente},
        {ENXIO, FalloApertura::Ausente},  {ENODEV, FalloApertura::Ausente},
        {EIO, FalloApertura::Ausente},    {EINVAL, FalloApertura::Otro}};
    for (const auto& [numero, estado] : tabla) EXPECT_EQ(EstadoDeErrno(numero), estado) << numero;
}

// One Tenencia is reused across the steps, so each step changes only the fields its wording needs.
TEST(Motivos, EnPalabras) {
    Tenencia p;
    p.estado = FalloApertura::EnUso;
    p.poseedor = PoseedorPuerto{4321, "ser2net"};
    EXPECT_EQ(TextoEstado(p), "en uso por el proceso 4321 (ser2net)");
    // The holder's pid is compared with this process's pid, so the text ends with "este mismo
    // programa" whatever name is given.
    p.poseedor = PoseedorPuerto{QCoreApplication::applicationPid(), "cotelor"};
    EXPECT_TRUE(TextoEstado(p).endsWith("este mismo programa")) << TextoEstado(p).toStdString();
    p.estado = FalloApertura::Permiso;
    // For Permiso, the remedio is appended after "permiso denegado: ".
    p.remedio = "agregue su usuario";
    EXPECT_EQ(TextoEstado(p), "permiso denegado: agregue su usuario");
    p.estado = FalloApertura::Ausente;
    EXPECT_EQ(TextoEstado(p), "no existe");
    p.estado = FalloApertura::Ninguno;
    EXPECT_EQ(TextoEstado(p), "libre");
}

// A real pseudo-terminal whose other end this test keeps.
class Pty {
  public:
    // posix_openpt, grantpt and unlockpt must succeed in this order before ptsname. Any failure
    // leaves esclavo_ empty, which every test checks before going on.
    Pty() {
        maestro_ = posix_openpt(O_RDWR | O_NOCTTY);
        // Not handed down to the programs a test starts: they would hold the
        // other end too.
        if (maestro_ >= 0) fcntl(maestro_, F_SETFD, FD_CLOEXEC);
        if (maestro_ >= 0 && grantpt(maestro_) == 0 && unlockpt(maestro_) == 0)
            esclavo_ = QString::fromLocal8Bit(ptsname(maestro_));
    }
    // The master is closed with the object, so each test keeps its Pty alive for as long as it
    // uses the slave.
    ~Pty() {
        if (maestro_ >= 0) close(maestro_);
    }
    const QString& Esclavo() const { return esclavo_; }

  private:
    // -1 marks that there is no master, so the destructor closes nothing.
    int maestro_ = -1;
    QString esclavo_;
};

TEST(ExaminarPuerto, LibreRetenidoYPorSuNombreEstable) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    // Nothing has the slave open yet, so it is expected free.
    EXPECT_EQ(ExaminarPuerto(Direccion(pty.Esclavo())).estado, FalloApertura::Ninguno);

    // Opening through PuertoQt holds the port. The test then expects the device, looked up both by
    // its real name and by a link, to report this process as holder, with the test binary's name.
    PuertoQt retenido(pty.Esclavo().toStdString());
    ASSERT_TRUE(retenido.SetPortOpen(true).abierto);
    QTemporaryDir porId;
    const QString estable = porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0");
    ASSERT_TRUE(QFile::link(pty.Esclavo(), estable));
    for (const QString& nombre : {pty.Esclavo(), estable}) {
        const InfoPuerto info = ExaminarPuerto(Direccion(nombre));
        EXPECT_EQ(info.estado, FalloApertura::EnUso) << nombre.toStdString();
        ASSERT_TRUE(info.poseedor.has_value());
        EXPECT_EQ(info.poseedor->pid, QCoreApplication::applicationPid());
        EXPECT_EQ(info.poseedor->programa, "test_puertos");
    }
    // A second program naming the adapter by its stable name finds it taken.
    PuertoQt otro(estable.toStdString());
    // Opening through the link must fail with EnUso, because the held device is the same.
    const ResultadoApertura r = otro.SetPortOpen(true);
    EXPECT_FALSE(r.abierto);
    EXPECT_EQ(r.fallo, FalloApertura::EnUso);

    // Once the port is closed, the stable name reports the device free again. A name that does not
    // exist reports Ausente.
    retenido.SetPortOpen(false);
    EXPECT_EQ(ExaminarPuerto(Direccion(estable)).estado, FalloApertura::Ninguno);
    EXPECT_EQ(ExaminarPuerto(Direccion(QStringLiteral("/dev/cotelor-lista-no-existe"))).estado,
              FalloApertura::Ausente);
}

// Each way another program may hold a real pseudo-terminal, and being merely
// open elsewhere, which is not holding it.
TEST(ExaminarPuerto, CadaFormaDeRetenerUnDispositivo) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    const QString ruta = pty.Esclavo();
    QTemporaryDir locks;
    // Locks are read from the test's own empty folder, while /proc is the real one, so pids in
    // locks are checked against live processes.
    const LugaresSistema lugares{{locks.path()}, QStringLiteral("/proc")};
    // Re-examines the device on each call, so each step sees the current state.
    const auto estado = [&] { return ExaminarDispositivo(ruta, lugares); };

    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. O_NONBLOCK
    // keeps the open from waiting on the line.
    const int fd = open(QFile::encodeName(ruta).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(estado().estado, FalloApertura::Ninguno) << "abierto en otro lado no es retenido";

    // Takes an exclusive flock without waiting. The expected holder is this process's pid.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const Tenencia conFlock = estado();
    EXPECT_EQ(conFlock.estado, FalloApertura::EnUso) << "flock";
    ASSERT_TRUE(conFlock.poseedor.has_value());
    EXPECT_EQ(conFlock.poseedor->pid, QCoreApplication::applicationPid());
    // Released before the next step, so that step holds the port only by the exclusive mark.
    flock(fd, LOCK_UN);

    // TIOCEXCL marks the terminal for exclusive use. The test expects this alone to count as held.
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    EXPECT_EQ(estado().estado, FalloApertura::EnUso) << "apertura exclusiva";
    // The mark stays on the terminal after close. It is cleared first, or the device would not be
    // free below.
    ioctl(fd, TIOCNXCL);
    close(fd);
    EXPECT_EQ(estado().estado, FalloApertura::Ninguno);

    // A lock file of a live process in each form, whatever the name it claims;
    // once that process is gone the same file holds nothing.
    QProcess otro;
    // A live process whose pid is written into the lock. It sleeps long enough to outlast the
    // checks.
    otro.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(otro.waitForStarted());
    const qint64 pid = otro.processId();
    const QString candado = QDir(locks.path()).filePath(NombresCandado(ruta).front());
    // Two lock forms: ten characters right-justified, and Qt's pid, program and host. In both the
    // claimed "otro-programa" is ignored, and the name "sleep" comes from /proc.
    for (const QByteArray& contenido : {QByteArray::number(pid).rightJustified(10, ' ') + '\n',
                                        QByteArray::number(pid) + "\notro-programa\ncaja2\n"}) {
        QFile f(candado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        const Tenencia t = estado();
        EXPECT_EQ(t.estado, FalloApertura::EnUso) << contenido.toStdString();
        EXPECT_EQ(t.poseedor, (PoseedorPuerto{pid, "sleep"}));
    }
    // waitForFinished reaps the process, so its pid is gone before the same lock is checked again.
    otro.kill();
    otro.waitForFinished();
    EXPECT_EQ(estado().estado, FalloApertura::Ninguno);
    EXPECT_TRUE(QFile::exists(candado)) << "mirar no borra el archivo de otro";
}

// The advice for a device this user may not open follows from the device's
// group and mode and the user's groups.
TEST(ExaminarPuerto, ElRemedioDelPermisoDiceLaVerdad) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    const QByteArray ruta = QFile::encodeName(pty.Esclavo());
    // The advice depends on the dialout group, so the test is skipped where there is none.
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no hay grupo dialout";
    struct Caso {
        gid_t grupo;
        mode_t modo;
        const char* dice;
    };
    // Three cases. With group dialout and mode 0660, joining the group is enough. With group root,
    // only root can open. With group dialout but mode 0600, the group bits are zero, so only root
    // again.
    for (const Caso& c : {Caso{dialout->gr_gid, 0660, "sudo usermod -aG dialout nobody"},
                          Caso{0, 0660, "sólo root puede abrir"},
                          Caso{dialout->gr_gid, 0600, "sólo root puede abrir"}}) {
        // Ownership and mode are changed before ComoOtroUsuario is created, while the test still
        // runs as itself.
        ASSERT_EQ(chown(ruta.constData(), 0, c.grupo), 0);
        ASSERT_EQ(chmod(ruta.constData(), c.modo), 0);
        prueba::ComoOtroUsuario usuario;
        if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
        const Tenencia t = ExaminarDispositivo(pty.Esclavo());
        EXPECT_EQ(t.estado, FalloApertura::Permiso);
        EXPECT_TRUE(t.remedio.contains(QString::fromUtf8(c.dice))) << t.remedio.toStdString();
        // The whole text is the fixed prefix followed by the remedio.
        EXPECT_EQ(TextoEstado(t), QStringLiteral("permiso denegado: ") + t.remedio);
    }
}

// A udev rule matches the kernel's name of the device, whatever name the user
// gave: the advice follows a stable name or a link to its target. No udev rule
// governs a pseudo-terminal, and the advice says so instead.
TEST(ExaminarPuerto, ElRemedioDelPermisoNombraElDispositivoDelKernel) {
    QTemporaryDir carpeta;
    // QTemporaryDir creates its folder for the owner only. 0755 lets the other user reach the
    // nodes inside it.
    ASSERT_EQ(chmod(QFile::encodeName(carpeta.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(carpeta.path()).mkpath(QStringLiteral("by-id")));
    const QString nodo = carpeta.filePath(QStringLiteral("ttyFalso0"));
    const QString estable = carpeta.filePath(QStringLiteral("by-id/usb-Falso_A1-if00-port0"));
    // A character device of its own, as the kernel names an adapter's.
    if (mknod(QFile::encodeName(nodo).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no se puede crear un dispositivo aquí";
    // A relative target resolved from the by-id folder, the way by-id links point to their node.
    ASSERT_TRUE(QFile::link(QStringLiteral("../ttyFalso0"), estable));
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    // The slave is made root's with mode 0600, so the other user meets Permiso rather than a free
    // device.
    ASSERT_EQ(chown(QFile::encodeName(pty.Esclavo()).constData(), 0, 0), 0);
    ASSERT_EQ(chmod(QFile::encodeName(pty.Esclavo()).constData(), 0600), 0);
    const QString enlace = carpeta.filePath(QStringLiteral("impresora"));
    // A link with a name of its own to the pseudo-terminal. The advice must follow it to the real
    // pts path.
    ASSERT_TRUE(QFile::link(pty.Esclavo(), enlace));

    prueba::ComoOtroUsuario usuario;
    if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
    // Examined by the stable name. The advice must give the node's kernel name in
    // KERNEL=="ttyFalso0", chgrp the node's own path, and show the stable name followed by the
    // device it leads to.
    const Tenencia adaptador = ExaminarDispositivo(estable);
    ASSERT_EQ(adaptador.estado, FalloApertura::Permiso);
    const std::string dice = adaptador.remedio.toStdString();
    EXPECT_NE(dice.find("KERNEL==\"ttyFalso0\""), std::string::npos) << dice;
    EXPECT_NE(dice.find("sudo chgrp dialout " + nodo.toStdString() + " "), std::string::npos)
        << dice;
    EXPECT_NE(dice.find(estable.toStdString() + " (el dispositivo " + nodo.toStdString() + ")"),
              std::string::npos)
        << dice;
    // The by-id name must never appear as a quoted udev match value.
    EXPECT_EQ(dice.find("usb-Falso_A1-if00-port0\""), std::string::npos) << dice;

    // Through the link to the pseudo-terminal, no KERNEL== rule is offered. The text says no udev
    // rule applies and names the real slave.
    const Tenencia terminal = ExaminarDispositivo(enlace);
    ASSERT_EQ(terminal.estado, FalloApertura::Permiso);
    const std::string dicePty = terminal.remedio.toStdString();
    EXPECT_NE(dicePty.find("Es un pseudo-terminal: ninguna regla de udev lo gobierna"),
              std::string::npos)
        << dicePty;
    EXPECT_NE(dicePty.find("(el dispositivo " + pty.Esclavo().toStdString() + ")"),
              std::string::npos)
        << dicePty;
    EXPECT_EQ(dicePty.find("KERNEL=="), std::string::npos) << dicePty;
}

// /dev/null is a device but not a terminal, and the file is regular despite being named ttyUSB0.
// Both are expected as NoEsPuerto, whatever the name.
TEST(ExaminarPuerto, SoloUnaTerminalEsUnPuerto) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& ruta : {QStringLiteral("/dev/null"), archivo})
        EXPECT_EQ(ExaminarPuerto(Direccion(ruta)).estado, FalloApertura::NoEsPuerto)
            << ruta.toStdString();
    // A bare name is resolved under /dev.
    EXPECT_EQ(ExaminarPuerto(Direccion(QStringLiteral("null"))).ruta, QStringLiteral("/dev/null"));
}

// Returns true only when the open succeeds and every byte is written. Truncate replaces earlier
// content, so a loop can rewrite the same lock.
bool Escribir(const QString& archivo, const QByteArray& contenido) {
    QFile f(archivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(contenido) == contenido.size();
}

// Binding a Unix socket to the path leaves a socket file there after close. If socket() fails,
// bind on -1 fails and false is returned.
bool Socket(const QString& archivo) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un direccion{};
    direccion.sun_family = AF_UNIX;
    const QByteArray camino = QFile::encodeName(archivo);
    // The address is zeroed and at most size-1 bytes are copied, so sun_path always ends in NUL.
    std::strncpy(direccion.sun_path, camino.constData(), sizeof direccion.sun_path - 1);
    const bool hecho = bind(s, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) == 0;
    close(s);
    return hecho;
}

// crear makes the entry at the lock's path and returns whether it succeeded. dice is a phrase the
// status text must contain for that kind of entry.
struct CasoIlegible {
    const char* nombre;
    std::function<bool(const QString&)> crear;
    const char* dice;
};

void PrintTo(const CasoIlegible& c, std::ostream* os) {
    *os << c.nombre;
}

class EntradaIlegible : public ::testing::TestWithParam<CasoIlegible> {};

// Anyone may put anything in the lock folder under the port's lock name: what
// cannot be read as a lock blocks the port, at once, saying which file it is
// and how to remove it, and is left as it was, by a look and by a request.
TEST_P(EntradaIlegible, RetieneYDiceQueArchivoYComoQuitarlo) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    QTemporaryDir locks;
    const QString archivo = QDir(locks.path()).filePath(NombresCandado(pty.Esclavo()).front());
    ASSERT_TRUE(GetParam().crear(archivo));
    // lstat rather than stat, so the entry itself is recorded even when it is a link, dangling or
    // not.
    struct stat antes {};
    ASSERT_EQ(lstat(QFile::encodeName(archivo).constData(), &antes), 0);
    const prueba::Soltador soltador(archivo);
    // The same entry is checked by a look (Dejar) and by a request (Quitar). Each must block the
    // port and leave the entry in place.
    for (const Huerfanos huerfanos : {Huerfanos::Dejar, Huerfanos::Quitar}) {
        // An entry opened the ordinary way could block, for example a FIFO opened for reading with
        // no writer. Under a second shows no open waited on it.
        QElapsedTimer reloj;
        reloj.start();
        const Tenencia t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}}, huerfanos);
        EXPECT_LT(reloj.elapsed(), 1000) << "esperó a la entrada";
        EXPECT_EQ(t.estado, FalloApertura::EnUso);
        EXPECT_EQ(t.poseedor, std::nullopt);
        EXPECT_EQ(t.candado, archivo);
        const QString texto = TextoEstado(t);
        for (const QString& parte :
             {archivo, QStringLiteral("no se puede leer"), QString::fromUtf8(GetParam().dice),
              QStringLiteral("Si ningún programa lo usa, bórrelo (sudo rm")})
            EXPECT_TRUE(texto.contains(parte))
                << texto.toStdString() << "\nsin: " << parte.toStdString();
        struct stat despues {};
        ASSERT_EQ(lstat(QFile::encodeName(archivo).constData(), &despues), 0) << "se borró";
        // The same inode shows the entry was not removed and replaced by a new one with the same
        // name.
        EXPECT_EQ(despues.st_ino, antes.st_ino);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EntradaIlegible,
    ::testing::Values(
        CasoIlegible{
            "Fifo",
            [](const QString& a) { return mkfifo(QFile::encodeName(a).constData(), 0666) == 0; },
            "FIFO"},
        CasoIlegible{"Socket", Socket, "es un socket"},
        CasoIlegible{"Carpeta", [](const QString& a) { return QDir().mkdir(a); }, "rm -r "},
        CasoIlegible{"EnlaceColgante",
                     [](const QString& a) { return QFile::link(QStringLiteral("/no/existe"), a); },
                     "enlace simbólico que no lleva a ningún archivo"},
        CasoIlegible{"EnlaceAUnCandado",
                     [](const QString& a) {
                         // The target is a readable lock naming pid 1. It still blocks as
                         // unreadable, because the lock name itself is a symbolic link rather than
                         // a file.
                         return Escribir(a + ".real", "         1\n") &&
                                QFile::link(a + ".real", a);
                     },
                     "es un enlace simbólico, no un archivo"},
        CasoIlegible{"Vacio", [](const QString& a) { return Escribir(a, {}); }, "está vacío"},
        CasoIlegible{"Basura", [](const QString& a) { return Escribir(a, "hola\n"); },
                     "no dice el número de ningún proceso"}),
    [](const auto& p) { return std::string(p.param.nombre); });

// A lock names a process in any of the forms serial programs write; a dead
// one's holds nothing, wherever and however it was written; a look leaves it
// and a request removes it. A live one's holds and names its file.
TEST(CandadoDeUnProceso, ElMuertoNoRetieneEnNingunaFormaYElVivoSi) {
    // PidMuerto gives a pid the test treats as not running. ASSERT_GT guards against its failing.
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    QTemporaryDir locks;
    const QString archivo = QDir(locks.path()).filePath(NombresCandado(pty.Esclavo()).front());
    const qint64 muerto = prueba::PidMuerto();
    ASSERT_GT(muerto, 0);
    const QByteArray texto = QByteArray::number(muerto);
    struct Caso {
        const char* nombre;
        QByteArray contenido;
        std::optional<qint64> vivo;
    };
    // Three dead forms, ten-character, binary and Qt's from another host, must hold nothing. "
    // 1\n" is four bytes like the binary form, yet is expected as text pid 1, which is always
    // alive.
    for (const Caso& c :
         {Caso{"diez caracteres", texto.rightJustified(10, ' ') + '\n', std::nullopt},
          Caso{"binario de cuatro bytes", Binario(static_cast<qint32>(muerto)), std::nullopt},
          Caso{"de Qt, de otro equipo", texto + "\ncotelor-cli\notro-equipo\n", std::nullopt},
          Caso{"cuatro bytes de texto de un vivo", "  1\n", 1}}) {
        ASSERT_TRUE(Escribir(archivo, c.contenido));
        for (const Huerfanos huerfanos : {Huerfanos::Dejar, Huerfanos::Quitar}) {
            const Tenencia t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}}, huerfanos);
            if (c.vivo) {
                EXPECT_EQ(t.estado, FalloApertura::EnUso) << c.nombre;
                ASSERT_TRUE(t.poseedor.has_value()) << c.nombre;
                EXPECT_EQ(t.poseedor->pid, *c.vivo);
                EXPECT_TRUE(TextoEstado(t).contains(archivo)) << TextoEstado(t).toStdString();
            } else {
                EXPECT_EQ(t.estado, FalloApertura::Ninguno)
                    << c.nombre << ": " << TextoEstado(t).toStdString();
            }
            // The file goes away only for a dead pid under Quitar. Dejar runs first, so the Quitar
            // pass still finds the file, and the next case rewrites it.
            const bool quitado = !c.vivo && huerfanos == Huerfanos::Quitar;
            EXPECT_EQ(QFile::exists(archivo), !quitado) << c.nombre;
        }
    }
}

// What this user may not read, or may not remove, holds the port for a look
// and a request alike, saying so.
TEST(CandadoDeUnProceso, LoQueEsteUsuarioNoPuedeLeerNiBorrarRetiene) {
    // Root is needed to leave root-owned files that another user then meets.
    if (geteuid() != 0) GTEST_SKIP() << "hace falta root para dejar archivos de otro usuario";
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    QTemporaryDir locks;
    // With the sticky bit, the other user may create files here but not remove root's. That is why
    // the dead lock cannot be cleared.
    ASSERT_EQ(chmod(QFile::encodeName(locks.path()).constData(), 01777), 0);  // as /run/lock
    const QString archivo = QDir(locks.path()).filePath(NombresCandado(pty.Esclavo()).front());
    const QByteArray muerto =
        QByteArray::number(prueba::PidMuerto()).rightJustified(10, ' ') + '\n';
    struct Caso {
        const char* nombre;
        QByteArray contenido;
        mode_t modo;
        const char* dice;
    };
    // The first file is root's with mode 0600, so the other user cannot read it. The second is
    // readable, but names a dead pid and cannot be removed, so under both modes it must still
    // hold.
    for (const Caso& c :
         {Caso{"sin permiso de lectura", "         1\n", 0600,
               "no se puede leer (este usuario no tiene permiso)"},
          Caso{"de un muerto, de otro usuario", muerto, 0644,
               "que ya no existe, pero no se puede borrar (este usuario no tiene permiso)"}}) {
        ASSERT_TRUE(Escribir(archivo, c.contenido));
        ASSERT_EQ(chmod(QFile::encodeName(archivo).constData(), c.modo), 0);
        for (const Huerfanos huerfanos : {Huerfanos::Dejar, Huerfanos::Quitar}) {
            prueba::ComoOtroUsuario usuario;
            if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
            const Tenencia t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}}, huerfanos);
            EXPECT_EQ(t.estado, FalloApertura::EnUso) << c.nombre;
            EXPECT_EQ(t.candado, archivo) << c.nombre;
            EXPECT_TRUE(TextoEstado(t).contains(QString::fromUtf8(c.dice)))
                << TextoEstado(t).toStdString();
        }
        // Neither mode may remove the file, whether it was unreadable or only undeletable.
        EXPECT_TRUE(QFile::exists(archivo)) << c.nombre;
    }
}

// Between the reading of a dead program's lock and its removal another program
// put its own lock in its place: that one stays, and holds.
TEST(CandadoDeUnProceso, ElQueOtroPusoEnSuLugarNoSeQuita) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    QTemporaryDir locks;
    const QString archivo = QDir(locks.path()).filePath(NombresCandado(pty.Esclavo()).front());
    ASSERT_TRUE(
        Escribir(archivo, QByteArray::number(prueba::PidMuerto()).rightJustified(10, ' ') + '\n'));
    QProcess otro;
    otro.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(otro.waitForStarted());
    const QByteArray suyo = QByteArray::number(otro.processId()).rightJustified(10, ' ') + '\n';
    // antesDeQuitar runs with the read path after the lock is read and before it is removed. Here
    // it replaces the dead lock with a live one.
    LugaresSistema lugares({locks.path()});
    lugares.antesDeQuitar = [&](const QString& leido) {
        EXPECT_EQ(leido, archivo);
        QFile::remove(leido);
        // Removing first and then writing leaves a new file at the same path, naming the live
        // sleep.
        Escribir(leido, suyo);
    };
    const Tenencia t = ExaminarDispositivo(pty.Esclavo(), lugares, Huerfanos::Quitar);
    EXPECT_EQ(t.estado, FalloApertura::EnUso);
    // The expected result is the new lock's holder, and the file must keep exactly its content.
    EXPECT_EQ(t.poseedor, (PoseedorPuerto{otro.processId(), "sleep"}));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "se borró el archivo del otro";
    EXPECT_EQ(f.readAll(), suyo);
    otro.kill();
    otro.waitForFinished();
}

// A program locks a port under the name it was given, which may be a link in
// a folder of /dev with '/' written as '_', and the name may hold '_' itself.
TEST(CandadoDeUnProceso, BajoOtroNombreDelDispositivoEnDev) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    QTemporaryDir dev, locks;
    QProcess otro;
    otro.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(otro.waitForStarted());
    LugaresSistema lugares({locks.path()});
    // dev points at the test's own folder, so links there count as names under /dev.
    lugares.dev = dev.path();
    // Each name holds '_' of its own as well as '/'. For example
    // "serial/by-id/usb-Marca_Adaptador_A1B2-if00-port0" gives
    // LCK..serial_by-id_usb-Marca_Adaptador_A1B2-if00-port0, and the lock must still be found.
    for (const QString& nombre :
         {QStringLiteral("serial/by-id/usb-Marca_Adaptador_A1B2-if00-port0"),
          QStringLiteral("impresora_caja"),
          QStringLiteral("serial/by-path/pci-0000_00_14.0-usb-0_1_1.0-port0")}) {
        const QString enlace = QDir(dev.path()).filePath(nombre);
        QDir().mkpath(QFileInfo(enlace).path());
        ASSERT_TRUE(QFile::link(pty.Esclavo(), enlace));
        const QString candado =
            QDir(locks.path())
                .filePath(QStringLiteral("LCK..") + QString(nombre).replace('/', '_'));
        ASSERT_TRUE(Escribir(candado, QByteArray::number(otro.processId()) + "\nsleep\n"));
        const Tenencia t = ExaminarDispositivo(pty.Esclavo(), lugares);
        EXPECT_EQ(t.estado, FalloApertura::EnUso) << nombre.toStdString();
        EXPECT_EQ(t.candado, candado);
        // Removed so the next name's lock is the only one in the folder.
        QFile::remove(candado);
    }
    otro.kill();
    otro.waitForFinished();
}

// A port marked for exclusive use by whoever: the one other process that has
// it open is named; with two, none is (either may have marked it); with none,
// the mark is said to be a leftover, with what clears it.
TEST(ExaminarPuerto, LaAperturaExclusivaSeAtribuyeSoloSinDuda) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    const QByteArray esclavo = QFile::encodeName(pty.Esclavo());
    QTemporaryDir locks;
    // unique_ptr keeps each QProcess alive at a fixed address until the test ends.
    std::vector<std::unique_ptr<QProcess>> abiertos;
    // exec makes the shell become sleep under the same pid, with the slave as its stdin. The loop
    // polls /proc for up to 250 × 20 ms = 5 s until fd 0 points at the slave.
    const auto abrirEnOtro = [&] {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec sleep 30 <%1").arg(pty.Esclavo())});
        if (!p->waitForStarted()) return false;
        const QString fd0 = QStringLiteral("/proc/%1/fd/0").arg(p->processId());
        for (int i = 0; i < 250 && QFileInfo(fd0).symLinkTarget() != pty.Esclavo(); ++i)
            QThread::msleep(20);
        abiertos.push_back(std::move(p));
        return QFileInfo(fd0).symLinkTarget() == pty.Esclavo();
    };
    ASSERT_TRUE(abrirEnOtro());
    ASSERT_TRUE(abrirEnOtro());
    // The mark is set through a descriptor that is closed at once. The mark stays, so only the two
    // sleeps have the port open, and either may have set it.
    const int fd = open(esclavo.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    close(fd);

    Tenencia t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}});
    EXPECT_EQ(t.estado, FalloApertura::EnUso);
    EXPECT_EQ(t.poseedor, std::nullopt);
    EXPECT_TRUE(TextoEstado(t).contains(QStringLiteral("lo tienen abierto 2 procesos")))
        << TextoEstado(t).toStdString();

    const auto terminar = [](QProcess& p) {
        p.kill();
        p.waitForFinished();
    };
    // With one sleep left, that one is named.
    terminar(*abiertos[0]);
    t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}});
    EXPECT_EQ(t.estado, FalloApertura::EnUso);
    EXPECT_EQ(t.poseedor, (PoseedorPuerto{abiertos[1]->processId(), "sleep"}));

    terminar(*abiertos[1]);
    // With no sleep left, only root can tell that no process anywhere has the port open.
    if (geteuid() != 0) GTEST_SKIP() << "sólo root ve los archivos abiertos de todos";
    t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}});
    EXPECT_EQ(t.estado, FalloApertura::EnUso);
    EXPECT_EQ(t.poseedor, std::nullopt);
    for (const char* parte : {"quedó marcado para uso exclusivo", "ningún programa",
                              "al terminar el programa que tiene su otro extremo"})
        EXPECT_TRUE(TextoEstado(t).contains(QString::fromUtf8(parte)))
            << TextoEstado(t).toStdString();
    // Only root reaches this point, and root's open succeeds despite the exclusive mark. TIOCNXCL
    // clears the mark, so the port reads as free.
    const int limpiar = open(esclavo.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(limpiar, 0);
    ioctl(limpiar, TIOCNXCL);
    close(limpiar);
    EXPECT_EQ(ExaminarDispositivo(pty.Esclavo(), {{locks.path()}}).estado, FalloApertura::Ninguno);
}

// Another process at the other end of a pseudo-terminal: it holds the master
// and keeps the slave open too, as a simulator or a serial server does.
class OtroExtremo {
  public:
    OtroExtremo() {
        int tubo[2];
        if (pipe(tubo) != 0) return;
        // In the child, pid_ is 0. It opens the master and the slave, writes the slave's name to
        // the pipe, and waits forever while holding both.
        pid_ = fork();
        if (pid_ == 0) {
            close(tubo[0]);
            const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
            if (maestro >= 0 && grantpt(maestro) == 0 && unlockpt(maestro) == 0) {
                const char* nombre = ptsname(maestro);
                if (nombre != nullptr && open(nombre, O_RDWR | O_NOCTTY) >= 0)
                    (void)!write(tubo[1], nombre, strlen(nombre));
            }
            close(tubo[1]);
            for (;;) pause();
        }
        // The parent closes its write end before reading. Once the child closes its own, a read
        // with nothing written returns 0 instead of hanging.
        close(tubo[1]);
        char nombre[128];
        // If fork failed, pid_ is -1, nothing is read and esclavo_ stays empty. The name is not
        // NUL-ended, so n gives its length.
        const ssize_t n = pid_ > 0 ? read(tubo[0], nombre, sizeof nombre) : -1;
        close(tubo[0]);
        if (n > 0) esclavo_ = QString::fromLocal8Bit(nombre, static_cast<qsizetype>(n));
    }
    // SIGKILL ends the paused child, and waitpid reaps it before the object is gone.
    ~OtroExtremo() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Not copyable: two copies would kill and reap the same child twice.
    OtroExtremo(const OtroExtremo&) = delete;
    OtroExtremo& operator=(const OtroExtremo&) = delete;
    const QString& Esclavo() const { return esclavo_; }

  private:
    pid_t pid_ = -1;
    QString esclavo_;
};

// Opens, sets the exclusive mark and closes. The mark stays on the terminal, so no process opened
// here is left holding it.
bool MarcarExclusivo(const QString& dispositivo) {
    const int fd = open(QFile::encodeName(dispositivo).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool hecho = ioctl(fd, TIOCEXCL) == 0;
    close(fd);
    return hecho;
}

// Shared checks: EnUso with no holder named, text that says an unseen program has it exclusively,
// and never the leftover wording "quedó".
void ExplicaSinAdivinar(const Tenencia& t, const char* caso) {
    EXPECT_EQ(t.estado, FalloApertura::EnUso) << caso;
    EXPECT_EQ(t.poseedor, std::nullopt) << caso << ": " << TextoEstado(t).toStdString();
    EXPECT_TRUE(TextoEstado(t).startsWith(QStringLiteral(
        "en uso: otro programa lo tiene abierto en modo exclusivo, y no se pudo ver cuál")))
        << caso << ": " << TextoEstado(t).toStdString();
    EXPECT_FALSE(TextoEstado(t).contains(QStringLiteral("quedó"))) << caso;
}

// An exclusive mark whose maker cannot be seen is said to be another
// program's, unseen: not a leftover, and never blamed on the program at the
// other end of a pseudo-terminal, which has it open all the time.
TEST(ExaminarPuerto, LaAperturaExclusivaSinPoseedorVisibleNoSeAdivina) {
    // The inner block destroys OtroExtremo, killing the child, before the second part begins.
    QTemporaryDir locks;
    {
        OtroExtremo otro;
        ASSERT_FALSE(otro.Esclavo().isEmpty());
        ASSERT_TRUE(MarcarExclusivo(otro.Esclavo()));
        // The child has the slave open the whole time and is visible, yet it must not be blamed
        // for the mark.
        ExplicaSinAdivinar(ExaminarDispositivo(otro.Esclavo(), {{locks.path()}}),
                           "el otro extremo");
    }
    // An ordinary user does not see what other users' programs have open.
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    // 0666 lets the other user open the slave, so only the exclusive mark stands in its way.
    ASSERT_EQ(chmod(QFile::encodeName(pty.Esclavo()).constData(), 0666), 0);
    QProcess sleep;
    sleep.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("exec sleep 30 <%1").arg(pty.Esclavo())});
    ASSERT_TRUE(sleep.waitForStarted());
    const QString fd0 = QStringLiteral("/proc/%1/fd/0").arg(sleep.processId());
    // Waits up to about 5 s for sleep to have the slave open before marking it.
    for (int i = 0; i < 250 && QFileInfo(fd0).symLinkTarget() != pty.Esclavo(); ++i)
        QThread::msleep(20);
    ASSERT_TRUE(MarcarExclusivo(pty.Esclavo()));
    {
        prueba::ComoOtroUsuario usuario;
        // Checked only when the switch really left root. Root would see every process's open
        // files.
        if (usuario.Basta() && geteuid() != 0) {
            const Tenencia t = ExaminarDispositivo(pty.Esclavo(), {{locks.path()}});
            ExplicaSinAdivinar(t, "otro usuario");
            EXPECT_TRUE(TextoEstado(t).contains(QStringLiteral("otros usuarios")))
                << TextoEstado(t).toStdString();
        }
    }
    sleep.kill();
    sleep.waitForFinished();
}

// A serial line the kernel writes its console to is the system's: in use by
// it, never free, and a port refuses to open it, saying why. The consoles'
// file is read without waiting: a FIFO in its place names none.
TEST(ExaminarPuerto, LaConsolaDelSistemaEstaEnUsoPorElSistema) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    // Drops "/dev/", leaving a name like "pts/3", the form in which the consoles' file lists them.
    const QByteArray nombre = QFile::encodeName(pty.Esclavo().mid(5));  // "pts/3"
    QTemporaryDir sys, locks;
    struct Caso {
        const char* nombre;
        QByteArray activas;
        bool consola;
    };
    // The device counts as a console only as a whole word of the list. "../dev/" + name does not
    // count, and a FIFO must be read without waiting and then name none.
    const std::vector<Caso> casos = {
        {"sola", nombre + "\n", true},
        {"tras la de video", "tty0 " + nombre + "\n", true},
        {"otras", "tty0 ttyS0\n", false},
        {"ninguna", "", false},
        {"fuera de /dev", "../dev/" + nombre + "\n", false},
        {"fifo", {}, false},
    };
    for (const Caso& c : casos) {
        // The case's index, taken from its address within the vector, gives each case a file of
        // its own: "0" through "5".
        const QString activa = sys.filePath(QString::number(&c - casos.data()));
        // Only the FIFO case is null. "ninguna" holds "", which is empty but not null, so it
        // becomes an empty regular file.
        if (c.activas.isNull()) {
            ASSERT_EQ(mkfifo(QFile::encodeName(activa).constData(), 0644), 0);
        } else {
            QFile f(activa);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.activas);
        }
        LugaresSistema lugares({locks.path()});
        lugares.consola = activa;
        // The same lugares go to the three entry points: the direct check, the port's info and an
        // actual open. All must agree for each case.
        const Tenencia t = ExaminarDispositivo(pty.Esclavo(), lugares);
        const InfoPuerto info = ExaminarPuerto(Direccion(pty.Esclavo()), lugares);
        PuertoQt puerto(pty.Esclavo().toStdString(), lugares);
        const Apertura a = AbrirPuerto(puerto, "9600,n,8,1");
        if (!c.consola) {
            EXPECT_EQ(t.estado, FalloApertura::Ninguno) << c.nombre;
            EXPECT_EQ(info.estado, FalloApertura::Ninguno) << c.nombre;
            EXPECT_TRUE(a.abierto) << c.nombre << ": " << a.texto;
            continue;
        }
        EXPECT_EQ(t.estado, FalloApertura::EnUso) << c.nombre;
        // The system as holder has pid 0, no name, and sistema set.
        EXPECT_EQ(t.poseedor, (PoseedorPuerto{0, {}, true})) << c.nombre;
        EXPECT_TRUE(
            TextoEstado(t).startsWith(QStringLiteral("en uso por el sistema: es su consola")))
            << TextoEstado(t).toStdString();
        EXPECT_TRUE(TextoEstado(t).contains(QStringLiteral("escribe allí sus propios mensajes")))
            << TextoEstado(t).toStdString();
        EXPECT_EQ(info.estado, FalloApertura::EnUso) << c.nombre;
        EXPECT_FALSE(a.abierto) << c.nombre;
        // The port must stay closed, and the failure's text must equal TextoEstado for the same
        // device.
        EXPECT_FALSE(puerto.PortOpen()) << c.nombre;
        EXPECT_EQ(a.fallo, FalloApertura::EnUso) << c.nombre;
        EXPECT_TRUE(a.poseedor && a.poseedor->sistema) << c.nombre;
        EXPECT_EQ(a.texto, TextoEstado(t).toStdString()) << c.nombre;
    }
}

// A device given by a relative name is the one under the current folder, a
// bare name the one under /dev.
TEST(RutaAbsoluta, DeCadaFormaDelNombre) {
    // The current folder is changed for the test and set back at the end.
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/dev")));
    // A relative name is taken from the current folder: from /dev, "pts/3" gives /dev/pts/3.
    EXPECT_EQ(RutaAbsoluta(QStringLiteral("pts/3")), QStringLiteral("/dev/pts/3"));
    EXPECT_EQ(ExaminarPuerto(Direccion(QStringLiteral("./null"))).ruta,
              QStringLiteral("/dev/null"));
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/dev/pts")));
    EXPECT_EQ(RutaAbsoluta(QStringLiteral("./3")), QStringLiteral("/dev/pts/3"));
    EXPECT_EQ(RutaAbsoluta(QStringLiteral("../ttyS0")), QStringLiteral("/dev/ttyS0"));
    // From /dev/pts, "./3" and "../ttyS0" are relative to the current folder, but a bare "ttyS0"
    // goes under /dev, not /dev/pts.
    EXPECT_EQ(RutaAbsoluta(QStringLiteral("ttyS0")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(RutaAbsoluta(QStringLiteral("/dev/ttyS0")), QStringLiteral("/dev/ttyS0"));
    QDir::setCurrent(antes);
}

TEST(ListarPuertos, CadaPuertoConSuEstado) {
    // Whatever this machine has; each one examined, none left open.
    for (const InfoPuerto& p : ListarPuertos()) {
        // Whatever ports this machine has, each must come back with a path and a non-empty status
        // text.
        EXPECT_FALSE(p.ruta.isEmpty());
        EXPECT_FALSE(TextoEstado(p).isEmpty());
    }
}

}  // namespace
}  // namespace cotelor
