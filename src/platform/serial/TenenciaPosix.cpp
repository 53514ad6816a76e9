#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/desktop/ArchivoPropio.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

namespace {

bool EsNumero(const QString& texto) {
    return !texto.isEmpty() &&
           std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

bool Vive(qint64 pid, const QString& proc) {
    return pid > 0 && QFileInfo(QStringLiteral("%1/%2").arg(proc).arg(pid)).isDir();
}

QString TextoErrno(int numero) {
    return QString::fromLocal8Bit(std::strerror(numero));
}

// Why a lock entry could not be read or removed, in words.
QString TextoCandado(int numero) {
    if (numero == EACCES || numero == EPERM) return QStringLiteral("este usuario no tiene permiso");
    return TextoErrno(numero);
}

// The processes that have the device open, this one apart. An exclusive open
// says nothing of who made it, so it is blamed on one only when that one is
// the only other that has the device open. The program at the other end of a
// pseudo-terminal (the one holding its master) keeps it open too, all the
// time: it is never taken for the one that marked it.
struct Abiertos {
    std::vector<qint64> otros;
    bool propio = false;       // this process has it open too
    bool incompleto = false;   // some process's open files could not be seen
    bool otroExtremo = false;  // a process holding the master has the device open too
};

// Whether the descriptor `fd` of `carpeta` (a /proc/N/fd) is the master of the
// pseudo-terminal numbered `indice`; when the system does not say which one a
// master is, any master counts.
bool EsSuMaestro(const QByteArray& carpeta, const char* fd, const QByteArray& destino,
                 const QString& indice) {
    if (indice.isEmpty() || (destino != "/dev/ptmx" && destino != "/dev/pts/ptmx")) return false;
    QByteArray info = carpeta;
    info.replace(info.size() - 2, 2, "fdinfo");
    constexpr qint64 kMaximo = 4096;
    const ArchivoLeido leido = LeerArchivoPropio(QFile::decodeName(info + '/' + fd), kMaximo);
    for (const QByteArray& linea : leido.contenido.split('\n'))
        if (linea.startsWith("tty-index:"))
            return QString::fromLatin1(linea.mid(10).trimmed()) == indice;
    return true;
}

Abiertos QuienesLoTienenAbierto(const QString& real, const QString& proc) {
    const qint64 propio = QCoreApplication::applicationPid();
    const QByteArray buscado = QFile::encodeName(real);
    // "/dev/pts/3": the master of pseudo-terminal 3 is the other end.
    const QString indice = real.startsWith(QLatin1String("/dev/pts/")) ? real.mid(9) : QString();
    Abiertos abiertos;
    const QStringList procesos = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& proceso : procesos) {
        if (!EsNumero(proceso)) continue;
        const bool esEste = proceso.toLongLong() == propio;
        const QByteArray carpeta = QFile::encodeName(QStringLiteral("%1/%2/fd").arg(proc, proceso));
        DIR* fd = ::opendir(carpeta.constData());
        if (fd == nullptr) {
            if (errno == EACCES && !esEste) abiertos.incompleto = true;
            continue;
        }
        bool loTiene = false;
        bool maestro = false;
        while (const dirent* e = ::readdir(fd)) {
            char destino[PATH_MAX];
            const QByteArray enlace = carpeta + '/' + e->d_name;
            const ssize_t n = ::readlink(enlace.constData(), destino, sizeof destino);
            if (n <= 0) continue;
            const QByteArray leido(destino, static_cast<qsizetype>(n));
            if (leido == buscado) loTiene = true;
            if (EsSuMaestro(carpeta, e->d_name, leido, indice)) maestro = true;
        }
        ::closedir(fd);
        if (!loTiene) continue;
        if (esEste)
            abiertos.propio = true;
        else if (maestro)
            abiertos.otroExtremo = true;
        else
            abiertos.otros.push_back(proceso.toLongLong());
    }
    return abiertos;
}

// A device marked for exclusive use (TIOCEXCL) that this process cannot take.
void PorAperturaExclusiva(Tenencia& t, const QString& real, const QString& proc) {
    t.estado = FalloApertura::EnUso;
    const Abiertos abiertos = QuienesLoTienenAbierto(real, proc);
    const bool pseudoTerminal = real.startsWith(QLatin1String("/dev/pts/"));
    if (abiertos.otros.size() == 1) {
        t.poseedor = PoseedorPuerto{abiertos.otros.front(),
                                    NombreDeProceso(abiertos.otros.front(), proc).toStdString()};
    } else if (abiertos.otros.size() > 1) {
        t.motivo = QStringLiteral(
                       "abierto en modo exclusivo por otro programa; lo tienen abierto %1 "
                       "procesos y no se sabe cuál de ellos lo marcó así")
                       .arg(abiertos.otros.size());
    } else if (abiertos.propio) {
        t.poseedor =
            PoseedorPuerto{QCoreApplication::applicationPid(),
                           NombreDeProceso(QCoreApplication::applicationPid(), proc).toStdString()};
    } else if (abiertos.incompleto || abiertos.otroExtremo || !pseudoTerminal) {
        // Not a leftover: a serial line's mark goes with its last close, so
        // some program holds it, one this user cannot see (another user's,
        // another container's) or the other end of a pseudo-terminal, which
        // may be it or not.
        t.motivo =
            QStringLiteral(
                "otro programa lo tiene abierto en modo exclusivo, y no se pudo ver "
                "cuál") +
            (abiertos.incompleto
                 ? QStringLiteral(
                       " (este usuario no ve qué tienen abierto los programas de otros usuarios; "
                       "un administrador lo ve con sudo cotelor-cli puertos %1)")
                       .arg(ComillasDeShell(real))
                 : QString());
    } else {
        // The mark outlives its program while the device stays alive: a
        // pseudo-terminal lives as long as its other end.
        t.motivo =
            QStringLiteral(
                "el dispositivo quedó marcado para uso exclusivo, pero ningún programa de este "
                "equipo lo tiene abierto: la marca quedó de un programa que terminó sin "
                "soltarlo (o lo usa uno que no se ve desde aquí, en otro contenedor). ") +
            QStringLiteral(
                "Es un pseudo-terminal: la marca se va al terminar el programa que tiene su "
                "otro extremo");
    }
}

// Whether the device numbered `dispositivo` is one the kernel writes its
// console to: named in the consoles' file (read without waiting, and only so
// much of it), or /dev/console itself.
bool EsConsola(dev_t dispositivo, const LugaresSistema& lugares) {
    constexpr qint64 kMaximo = 4096;
    const ArchivoLeido activas = LeerArchivoPropio(lugares.consola, kMaximo);
    QStringList nombres{lugares.dev + QStringLiteral("/console")};
    if (activas.estado == ArchivoLeido::Estado::Leido)
        nombres << ConsolasDelSistema(activas.contenido, lugares.dev);
    for (const QString& nombre : nombres) {
        struct stat datos {};
        if (::stat(QFile::encodeName(nombre).constData(), &datos) == 0 && S_ISCHR(datos.st_mode) &&
            datos.st_rdev == dispositivo)
            return true;
    }
    return false;
}

std::optional<PoseedorPuerto> PorFlock(const struct stat& datos, const QString& proc) {
    QFile locks(proc + QStringLiteral("/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto pid = PidDeFlock(locks.readAll(), major(datos.st_dev), minor(datos.st_dev),
                                static_cast<quint64>(datos.st_ino));
    if (!pid) return std::nullopt;
    return PoseedorPuerto{*pid, NombreDeProceso(*pid, proc).toStdString()};
}

bool EnGrupos(gid_t grupo, const std::vector<gid_t>& grupos) {
    return std::find(grupos.begin(), grupos.end(), grupo) != grupos.end();
}

// What to do about a device this user may not open, worked out from its owner
// group and mode and from the groups of the user and of this session.
QString RemedioPermiso(const QString& ruta, const struct stat& datos) {
    const group* g = ::getgrgid(datos.st_gid);
    const QString grupo =
        g != nullptr ? QString::fromLocal8Bit(g->gr_name) : QString::number(datos.st_gid);
    const passwd* cuenta = ::getpwuid(::geteuid());
    const QString usuario =
        cuenta != nullptr ? QString::fromLocal8Bit(cuenta->pw_name) : QStringLiteral("$USER");
    // As ls shows them: crw-rw----.
    QString modo = S_ISCHR(datos.st_mode) ? QStringLiteral("c") : QStringLiteral("-");
    for (const mode_t bit :
         {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH})
        modo += (datos.st_mode & bit) == 0                   ? QLatin1Char('-')
                : (bit & (S_IRUSR | S_IRGRP | S_IROTH)) != 0 ? QLatin1Char('r')
                : (bit & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 ? QLatin1Char('w')
                                                             : QLatin1Char('x');

    // A udev rule matches the kernel's name of the device (ttyUSB0), not the
    // stable name or the link the user gave, which point at it.
    QString real = QFileInfo(ruta).canonicalFilePath();
    if (real.isEmpty()) real = ruta;
    const QString nombre =
        real == ruta ? ruta : QStringLiteral("%1 (el dispositivo %2)").arg(ruta, real);
    const bool pseudoTerminal = real.startsWith(QLatin1String("/dev/pts/"));

    const bool grupoPuede =
        datos.st_gid != 0 && (datos.st_mode & S_IRGRP) != 0 && (datos.st_mode & S_IWGRP) != 0;
    if (!grupoPuede) {
        const passwd* dueno = ::getpwuid(datos.st_uid);
        const QString quien =
            datos.st_uid == 0 ? QStringLiteral("sólo root puede abrir")
            : dueno != nullptr
                ? QStringLiteral("sólo el usuario %1 (y root) puede abrir")
                      .arg(QString::fromLocal8Bit(dueno->pw_name))
                : QStringLiteral("sólo el usuario %1 (y root) puede abrir").arg(datos.st_uid);
        // No udev rule governs a pseudo-terminal: the program that made it
        // gave it its owner and mode.
        if (pseudoTerminal)
            return QStringLiteral(
                       "%1 %2 (grupo %3, permisos %4). Es un pseudo-terminal: ninguna regla de "
                       "udev lo gobierna, sus permisos los dio el programa que lo creó; use el "
                       "programa con el mismo usuario que ése, o pídale a ese programa un puerto "
                       "que su usuario %5 pueda abrir")
                .arg(quien, nombre, grupo, modo, usuario);
        return QStringLiteral(
                   "%1 %2 (grupo %3, permisos %4). Lo resuelve una regla de "
                   "udev que le dé el grupo de los puertos serie, por ejemplo "
                   "/etc/udev/rules.d/50-impresora-fiscal.rules con "
                   "KERNEL==\"%5\", GROUP=\"dialout\", MODE=\"0660\" (o, hasta el próximo "
                   "arranque, sudo chgrp dialout %6 && sudo chmod 660 %6), y que su usuario %7 "
                   "esté en el grupo dialout")
            .arg(quien, nombre, grupo, modo, QFileInfo(real).fileName(), real, usuario);
    }

    std::vector<gid_t> sesion(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (!sesion.empty())
        sesion.resize(static_cast<std::size_t>(
            std::max(::getgroups(static_cast<int>(sesion.size()), sesion.data()), 0)));
    sesion.push_back(::getegid());
    if (EnGrupos(datos.st_gid, sesion))
        return QStringLiteral(
                   "el dispositivo es del grupo %1 y esta sesión ya está en ese grupo; el sistema "
                   "lo rechaza por otra causa (permisos %2)")
            .arg(grupo, modo);

    bool enLaCuenta = false;
    if (cuenta != nullptr) {
        int cuantos = 64;
        std::vector<gid_t> grupos(static_cast<std::size_t>(cuantos));
        if (::getgrouplist(cuenta->pw_name, cuenta->pw_gid, grupos.data(), &cuantos) < 0) {
            grupos.resize(static_cast<std::size_t>(cuantos));
            ::getgrouplist(cuenta->pw_name, cuenta->pw_gid, grupos.data(), &cuantos);
        }
        grupos.resize(static_cast<std::size_t>(std::max(cuantos, 0)));
        enLaCuenta = EnGrupos(datos.st_gid, grupos);
    }
    if (enLaCuenta)
        return QStringLiteral(
                   "el dispositivo es del grupo %1 y su usuario %2 ya pertenece a él, pero esta "
                   "sesión empezó antes de que lo agregaran: cierre la sesión y vuelva a entrar")
            .arg(grupo, usuario);
    return QStringLiteral(
               "el dispositivo es del grupo %1; agregue su usuario a ese grupo "
               "(sudo usermod -aG %1 %2) y vuelva a iniciar la sesión")
        .arg(grupo, usuario);
}

}  // namespace

QString NombreDeProceso(qint64 pid, const QString& proc) {
    // The command line's first word has the whole name; the kernel's own
    // (comm) is cut to 15 characters.
    QFile linea(QStringLiteral("%1/%2/cmdline").arg(proc).arg(pid));
    if (linea.open(QIODevice::ReadOnly)) {
        const QByteArray programa = linea.read(4096).split('\0').value(0);
        if (!programa.isEmpty()) return QFileInfo(QString::fromLocal8Bit(programa)).fileName();
    }
    QFile comm(QStringLiteral("%1/%2/comm").arg(proc).arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

namespace {

// Whether `resto` leads from `carpeta` to the device `real` with each '_'
// read as '/' or as itself: a lock file writes the path under /dev with '/'
// as '_', and a name may hold '_' of its own
// ("serial_by-id_usb-Marca_Adaptador-if00-port0"). Only folders that exist
// are entered, to a bounded depth.
bool LlevaAlDispositivo(const QString& carpeta, const QString& resto, const QString& real,
                        int hondura = 0) {
    if (resto.isEmpty() || hondura > 8) return false;
    if (QFileInfo(carpeta + QLatin1Char('/') + resto).canonicalFilePath() == real) return true;
    for (qsizetype i = resto.indexOf(QLatin1Char('_')); i > 0;
         i = resto.indexOf(QLatin1Char('_'), i + 1)) {
        const QString parte = resto.left(i);
        if (parte == QLatin1String(".") || parte == QLatin1String("..")) continue;
        const QString sub = carpeta + QLatin1Char('/') + parte;
        if (QFileInfo(sub).isDir() && LlevaAlDispositivo(sub, resto.mid(i + 1), real, hondura + 1))
            return true;
    }
    return false;
}

// Whether the lock file LCK..<nombre> is about this device: by the name a
// program gives it, or by any other name of the same device under /dev
// (ser2net locks a port under the name in its configuration, which may be a
// link).
bool EsDelDispositivo(const QString& nombre, const QStringList& propios, const QString& real,
                      const QString& dev) {
    if (propios.contains(QStringLiteral("LCK..") + nombre)) return true;
    return !real.isEmpty() && LlevaAlDispositivo(dev, nombre, real);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& otro) noexcept : fd_(std::exchange(otro.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& otro) noexcept {
        std::swap(fd_, otro.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// One entry of a lock folder, read without trusting it: anyone may put there
// a FIFO (whose open would wait for a writer for good), a link, a folder or
// a file of any size.
struct Entrada {
    QString archivo;                      // its full path
    bool existe = true;                   // false when it went away before it was read
    std::optional<PoseedorPuerto> dueno;  // the process it names
    QString ilegible;                     // why it cannot be read; empty when it was
    dev_t dispositivo = 0;                // the file read, so that only that one is removed
    ino_t inodo = 0;
    Descriptor abierto;  // kept open until judged, so that its inode is not reused meanwhile
    uid_t usuario = 0;
    bool carpeta = false;
};

QString QueEs(mode_t modo) {
    if (S_ISFIFO(modo)) return QStringLiteral("es una tubería con nombre (FIFO), no un archivo");
    if (S_ISSOCK(modo)) return QStringLiteral("es un socket, no un archivo");
    if (S_ISDIR(modo)) return QStringLiteral("es una carpeta, no un archivo");
    if (S_ISCHR(modo) || S_ISBLK(modo)) return QStringLiteral("es un dispositivo, no un archivo");
    return QStringLiteral("no es un archivo común");
}

Entrada LeerEntrada(const QString& archivo) {
    Entrada e;
    e.archivo = archivo;
    const QByteArray camino = QFile::encodeName(archivo);
    struct stat datos {};
    if (::lstat(camino.constData(), &datos) != 0) {
        if (errno == ENOENT)
            e.existe = false;
        else
            e.ilegible = TextoCandado(errno);
        return e;
    }
    e.usuario = datos.st_uid;
    e.carpeta = S_ISDIR(datos.st_mode);
    if (S_ISLNK(datos.st_mode)) {
        e.ilegible = QFileInfo::exists(archivo)
                         ? QStringLiteral("es un enlace simbólico, no un archivo")
                         : QStringLiteral("es un enlace simbólico que no lleva a ningún archivo");
        return e;
    }
    if (!S_ISREG(datos.st_mode)) {
        e.ilegible = QueEs(datos.st_mode);
        return e;
    }
    // Not following a link put there after the look above, not waiting on
    // anything, and only a regular file is read.
    const int fd =
        ::open(camino.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            e.existe = false;
        else
            e.ilegible = TextoCandado(errno);
        return e;
    }
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        e.ilegible = QueEs(datos.st_mode);
        return e;
    }
    e.dispositivo = datos.st_dev;
    e.inodo = datos.st_ino;
    e.usuario = datos.st_uid;
    // A process id, a program's name and a host name fit well in this.
    QByteArray contenido(512, '\0');
    qsizetype leidos = 0;
    while (leidos < contenido.size()) {
        const ssize_t n = ::read(fd, contenido.data() + leidos,
                                 static_cast<std::size_t>(contenido.size() - leidos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            e.ilegible = TextoCandado(errno);
            return e;
        }
        if (n == 0) break;
        leidos += n;
    }
    contenido.truncate(leidos);
    if (contenido.isEmpty())
        e.ilegible = QStringLiteral("está vacío");
    else if (!(e.dueno = LeerCandado(contenido)))
        e.ilegible = QStringLiteral("no dice el número de ningún proceso");
    return e;
}

QString Borrar(const Entrada& e) {
    return QStringLiteral("sudo rm %1%2")
        .arg(e.carpeta ? QStringLiteral("-r ") : QString(), ComillasDeShell(e.archivo));
}

Tenencia Bloqueado(const Entrada& e, const QString& motivo) {
    Tenencia t;
    t.estado = FalloApertura::EnUso;
    t.candado = e.archivo;
    t.motivo = motivo;
    return t;
}

Tenencia DeUnVivo(const Entrada& e, const LugaresSistema& lugares) {
    Tenencia t = Bloqueado(e, {});
    t.poseedor = e.dueno;
    if (const QString nombre = NombreDeProceso(e.dueno->pid, lugares.proc); !nombre.isEmpty())
        t.poseedor->programa = nombre.toStdString();
    return t;
}

Tenencia NoSeQuita(const Entrada& e, const QString& porque) {
    return Bloqueado(e, QStringLiteral("el archivo de bloqueo %1 quedó del proceso %2, que ya no "
                                       "existe, pero no se puede borrar (%3). Bórrelo "
                                       "(%4) y vuelva a intentar")
                            .arg(e.archivo)
                            .arg(e.dueno->pid)
                            .arg(porque, Borrar(e)));
}

// Whether this user may remove the entry: the folder writable and, in a
// sticky one such as /run/lock, the file or the folder its own.
bool SePuedeQuitar(const Entrada& e) {
    const QByteArray carpeta = QFile::encodeName(QFileInfo(e.archivo).absolutePath());
    if (::faccessat(AT_FDCWD, carpeta.constData(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct stat datos {};
    if (::stat(carpeta.constData(), &datos) != 0) return false;
    const uid_t yo = ::geteuid();
    return (datos.st_mode & S_ISVTX) == 0 || yo == 0 || e.usuario == yo || datos.st_uid == yo;
}

// The one rule for a lock entry of the device: nullopt when it holds nothing.
std::optional<Tenencia> Juzgar(const Entrada& e, const LugaresSistema& lugares,
                               Huerfanos huerfanos) {
    if (!e.existe) return std::nullopt;
    if (!e.ilegible.isEmpty())
        return Bloqueado(
            e, QStringLiteral("el archivo de bloqueo %1 no se puede leer (%2), así que no se sabe "
                              "qué programa tiene el puerto. Si ningún programa lo usa, bórrelo "
                              "(%3) y vuelva a intentar")
                   .arg(e.archivo, e.ilegible, Borrar(e)));
    if (Vive(e.dueno->pid, lugares.proc)) return DeUnVivo(e, lugares);
    // A lock left by a program that is gone holds nothing, whatever its age
    // or the host it names.
    if (huerfanos == Huerfanos::Dejar) {
        if (SePuedeQuitar(e)) return std::nullopt;
        return NoSeQuita(e, TextoCandado(EACCES));
    }
    if (lugares.antesDeQuitar) lugares.antesDeQuitar(e.archivo);
    // Only the file that was read: another program's lock put in its place
    // since then is judged afresh and never removed.
    const QByteArray camino = QFile::encodeName(e.archivo);
    struct stat ahora {};
    if (::lstat(camino.constData(), &ahora) != 0) return std::nullopt;
    if (ahora.st_dev != e.dispositivo || ahora.st_ino != e.inodo) {
        const Entrada nueva = LeerEntrada(e.archivo);
        if (!nueva.existe) return std::nullopt;
        if (nueva.ilegible.isEmpty() && Vive(nueva.dueno->pid, lugares.proc))
            return DeUnVivo(nueva, lugares);
        return Bloqueado(nueva, QStringLiteral("el archivo de bloqueo %1 cambió mientras se "
                                               "revisaba: otro programa está tomando el puerto. "
                                               "Vuelva a intentar en un momento")
                                    .arg(e.archivo));
    }
    if (::unlink(camino.constData()) != 0 && errno != ENOENT)
        return NoSeQuita(e, TextoCandado(errno));
    return std::nullopt;
}

}  // namespace

std::optional<Tenencia> TenenciaPorCandado(const QString& ruta, const LugaresSistema& lugares,
                                           Huerfanos huerfanos) {
    const QStringList propios = NombresCandado(ruta);
    const QString real = QFileInfo(ruta).canonicalFilePath();
    QStringList vistos;
    for (const QString& carpeta : lugares.candados) {
        const QString carpetaReal = QFileInfo(carpeta).canonicalFilePath();
        if (carpetaReal.isEmpty() || vistos.contains(carpetaReal)) continue;
        vistos << carpetaReal;
        const QDir dir(carpeta);
        // Every kind of entry: one that is not a file blocks too.
        for (const QString& archivo :
             dir.entryList({QStringLiteral("LCK..*")},
                           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (!EsDelDispositivo(archivo.mid(5), propios, real, lugares.dev)) continue;
            if (auto t = Juzgar(LeerEntrada(dir.absoluteFilePath(archivo)), lugares, huerfanos))
                return t;
        }
    }
    return std::nullopt;
}

std::optional<PoseedorPuerto> PoseedorPorCandado(const QString& ruta,
                                                 const LugaresSistema& lugares) {
    const std::optional<Tenencia> t = TenenciaPorCandado(ruta, lugares);
    return t ? t->poseedor : std::nullopt;
}

Tenencia ExaminarDispositivo(const QString& ruta, const LugaresSistema& lugares,
                             Huerfanos huerfanos) {
    Tenencia t;
    const QByteArray camino = QFile::encodeName(ruta);
    struct stat datos {};
    if (::stat(camino.constData(), &datos) != 0) {
        t.estado = EstadoDeErrno(errno);
        t.detalle = TextoErrno(errno);
        return t;
    }
    if (const group* g = ::getgrgid(datos.st_gid); g != nullptr)
        t.grupo = QString::fromLocal8Bit(g->gr_name);
    if (!S_ISCHR(datos.st_mode)) {
        t.estado = FalloApertura::NoEsPuerto;
        return t;
    }
    // The system's console: the kernel writes its messages there, and a frame
    // sent there would reach whatever is on that line. Not even opened.
    if (EsConsola(datos.st_rdev, lugares)) {
        t.estado = FalloApertura::EnUso;
        t.poseedor = PoseedorPuerto{0, {}, true};
        return t;
    }
    // Held by a lock file: not even opened.
    if (std::optional<Tenencia> bloqueo = TenenciaPorCandado(ruta, lugares, huerfanos)) {
        bloqueo->grupo = t.grupo;
        return *bloqueo;
    }
    const QString real = QFileInfo(ruta).canonicalFilePath();
    // O_NONBLOCK: a modem line without carrier must not hold the open up.
    const int fd = ::open(camino.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int numero = errno;
        t.estado = EstadoDeErrno(numero);
        t.detalle = TextoErrno(numero);
        if (t.estado == FalloApertura::Permiso) t.remedio = RemedioPermiso(ruta, datos);
        // EBUSY: opened exclusively by another program.
        if (t.estado == FalloApertura::EnUso) PorAperturaExclusiva(t, real, lugares.proc);
        return t;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        t.estado = FalloApertura::NoEsPuerto;
        return t;
    }
#ifdef TIOCGEXCL
    // Root opens an exclusive device all the same; the flag tells.
    int exclusivo = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusivo) == 0 && exclusivo != 0) {
        ::close(fd);
        PorAperturaExclusiva(t, real, lugares.proc);
        return t;
    }
#endif
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        t.estado = FalloApertura::EnUso;
        t.poseedor = PorFlock(datos, lugares.proc);
        return t;
    }
    ::close(fd);  // and with it the flock just taken
    return t;
}

bool TomarDispositivo(qintptr descriptor, const QString& ruta,
                      std::optional<PoseedorPuerto>* otro) {
    if (::flock(static_cast<int>(descriptor), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return true;  // a device without flock is taken by the other two
    struct stat datos {};
    if (otro != nullptr && ::stat(QFile::encodeName(ruta).constData(), &datos) == 0)
        *otro = PorFlock(datos, QStringLiteral("/proc"));
    return false;
}

QString RutaAbsoluta(const QString& ruta) {
    if (ruta.isEmpty() || QDir::isAbsolutePath(ruta)) return ruta;
    if (!ruta.contains(QLatin1Char('/'))) return QStringLiteral("/dev/") + ruta;
    return QDir::cleanPath(QDir::current().absoluteFilePath(ruta));
}

}  // namespace cotelor
