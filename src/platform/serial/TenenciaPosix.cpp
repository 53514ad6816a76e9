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
#include <cstring>
#include <vector>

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

// The one other process that has the device open, when there is exactly one:
// an exclusive open says nothing of who made it.
std::optional<Poseedor> UnicoQueLoTieneAbierto(const QString& real, const QString& proc) {
    const qint64 propio = QCoreApplication::applicationPid();
    std::optional<Poseedor> hallado;
    const QStringList procesos = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& proceso : procesos) {
        if (!EsNumero(proceso) || proceso.toLongLong() == propio) continue;
        const QDir fd(QStringLiteral("%1/%2/fd").arg(proc, proceso));
        const QFileInfoList abiertos =
            fd.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const bool loTiene = std::any_of(abiertos.begin(), abiertos.end(), [&](const QFileInfo& a) {
            return a.symLinkTarget() == real;
        });
        if (!loTiene) continue;
        if (hallado) return std::nullopt;
        const qint64 pid = proceso.toLongLong();
        hallado = Poseedor{pid, NombreDeProceso(pid, proc)};
    }
    return hallado;
}

std::optional<Poseedor> PorFlock(const struct stat& datos, const QString& proc) {
    QFile locks(proc + QStringLiteral("/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto pid = PidDeFlock(locks.readAll(), major(datos.st_dev), minor(datos.st_dev),
                                static_cast<quint64>(datos.st_ino));
    if (!pid) return std::nullopt;
    return Poseedor{*pid, NombreDeProceso(*pid, proc)};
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

    const bool grupoPuede =
        datos.st_gid != 0 && (datos.st_mode & S_IRGRP) != 0 && (datos.st_mode & S_IWGRP) != 0;
    if (!grupoPuede) {
        return QStringLiteral(
                   "sólo root puede abrir %1 (grupo %2, permisos %3). Lo resuelve una regla de "
                   "udev que le dé el grupo de los puertos serie, por ejemplo "
                   "/etc/udev/rules.d/50-impresora-fiscal.rules con "
                   "KERNEL==\"%4\", GROUP=\"dialout\", MODE=\"0660\" (o, hasta el próximo "
                   "arranque, sudo chgrp dialout %1 && sudo chmod 660 %1), y que su usuario %5 "
                   "esté en el grupo dialout")
            .arg(ruta, grupo, modo, QFileInfo(ruta).fileName(), usuario);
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

// Whether the lock file LCK..<nombre> is about this device: by the name a
// program gives it, or by any other name of the same device (ser2net locks a
// port under the name in its configuration, which may be a link).
bool EsDelDispositivo(const QString& nombre, const QStringList& propios, const QString& real) {
    if (propios.contains(QStringLiteral("LCK..") + nombre)) return true;
    if (real.isEmpty()) return false;
    for (QString ruta : {QStringLiteral("/dev/") + nombre,
                         QStringLiteral("/dev/") + QString(nombre).replace('_', '/')})
        if (QFileInfo(ruta).canonicalFilePath() == real) return true;
    return false;
}

}  // namespace

namespace {

// Calls `ver` with each lock file of the device and what it says, in the order
// of the folders, until `ver` answers true.
template <class Ver>
void RecorrerCandados(const QString& ruta, const LugaresSistema& lugares, Ver ver) {
    const QStringList propios = NombresCandado(ruta);
    const QString real = QFileInfo(ruta).canonicalFilePath();
    QStringList vistos;
    for (const QString& carpeta : lugares.candados) {
        const QString carpetaReal = QFileInfo(carpeta).canonicalFilePath();
        if (carpetaReal.isEmpty() || vistos.contains(carpetaReal)) continue;
        vistos << carpetaReal;
        const QDir dir(carpeta);
        for (const QString& archivo :
             dir.entryList({QStringLiteral("LCK..*")}, QDir::Files | QDir::System)) {
            if (!EsDelDispositivo(archivo.mid(5), propios, real)) continue;
            QFile candado(dir.filePath(archivo));
            if (!candado.open(QIODevice::ReadOnly)) continue;
            if (ver(candado.fileName(), LeerCandado(candado.read(4096)))) return;
        }
    }
}

}  // namespace

std::optional<Poseedor> PoseedorPorCandado(const QString& ruta, const LugaresSistema& lugares) {
    std::optional<Poseedor> vivo;
    RecorrerCandados(ruta, lugares, [&](const QString&, std::optional<Poseedor> p) {
        // A lock left by a program that is gone holds nothing, whatever its age.
        if (!p || !Vive(p->pid, lugares.proc)) return false;
        if (const QString nombre = NombreDeProceso(p->pid, lugares.proc); !nombre.isEmpty())
            p->nombre = nombre;
        vivo = p;
        return true;
    });
    return vivo;
}

void QuitarCandadosHuerfanos(const QString& ruta, const LugaresSistema& lugares) {
    RecorrerCandados(ruta, lugares, [&](const QString& archivo, std::optional<Poseedor> p) {
        if (p && !Vive(p->pid, lugares.proc)) QFile::remove(archivo);
        return false;
    });
}

Tenencia ExaminarDispositivo(const QString& ruta, const LugaresSistema& lugares) {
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
        t.estado = EstadoPuerto::NoEsPuerto;
        return t;
    }
    // Held by a lock file: not even opened.
    if ((t.poseedor = PoseedorPorCandado(ruta, lugares))) {
        t.estado = EstadoPuerto::EnUso;
        return t;
    }
    const QString real = QFileInfo(ruta).canonicalFilePath();
    // O_NONBLOCK: a modem line without carrier must not hold the open up.
    const int fd = ::open(camino.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int numero = errno;
        t.estado = EstadoDeErrno(numero);
        t.detalle = TextoErrno(numero);
        if (t.estado == EstadoPuerto::Permiso) t.remedio = RemedioPermiso(ruta, datos);
        // EBUSY: opened exclusively by another program.
        if (t.estado == EstadoPuerto::EnUso)
            t.poseedor = UnicoQueLoTieneAbierto(real, lugares.proc);
        return t;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        t.estado = EstadoPuerto::NoEsPuerto;
        return t;
    }
#ifdef TIOCGEXCL
    // Root opens an exclusive device all the same; the flag tells.
    int exclusivo = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusivo) == 0 && exclusivo != 0) {
        ::close(fd);
        t.estado = EstadoPuerto::EnUso;
        t.poseedor = UnicoQueLoTieneAbierto(real, lugares.proc);
        return t;
    }
#endif
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        t.estado = EstadoPuerto::EnUso;
        t.poseedor = PorFlock(datos, lugares.proc);
        return t;
    }
    ::close(fd);  // and with it the flock just taken
    return t;
}

bool TomarDispositivo(qintptr descriptor, const QString& ruta, std::optional<Poseedor>* otro) {
    if (::flock(static_cast<int>(descriptor), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return true;  // a device without flock is taken by the other two
    struct stat datos {};
    if (otro != nullptr && ::stat(QFile::encodeName(ruta).constData(), &datos) == 0)
        *otro = PorFlock(datos, QStringLiteral("/proc"));
    return false;
}

}  // namespace cotelor
