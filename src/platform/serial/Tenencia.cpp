#include "platform/serial/Tenencia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cotelor {

QStringList CarpetasCandado() {
    // /var/lock is a link to /run/lock on current systems; both are read, the
    // same file counts once. The rest are where Qt leaves its own lock when
    // those cannot be written.
    return {QStringLiteral("/run/lock"),       QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),      QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),        QStringLiteral("/var/lock/lockdev")};
}

namespace {

QString NombreCandado(QString ruta) {
    if (ruta.startsWith(QLatin1String("/dev/"))) ruta.remove(0, 5);
    ruta.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + ruta;
}

}  // namespace

QStringList NombresCandado(const QString& ruta) {
    QStringList nombres{NombreCandado(ruta)};
    const QString real = QFileInfo(ruta).canonicalFilePath();
    if (!real.isEmpty() && !nombres.contains(NombreCandado(real))) nombres << NombreCandado(real);
    return nombres;
}

std::optional<PoseedorPuerto> LeerCandado(const QByteArray& contenido) {
    // Old HDB locks hold the pid as a binary int of the machine's byte order;
    // the text forms are printable throughout.
    if (contenido.size() == 4 && !std::all_of(contenido.begin(), contenido.end(), [](char c) {
            return (c >= ' ' && c <= '~') || c == '\n';
        })) {
        qint32 pid = 0;
        std::memcpy(&pid, contenido.constData(), sizeof pid);
        if (pid > 0) return PoseedorPuerto{pid, {}};
        return std::nullopt;
    }
    const QList<QByteArray> lineas = contenido.split('\n');
    bool ok = false;
    const qint64 pid = lineas.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) return std::nullopt;
    // Qt writes the program's name on the second line.
    return PoseedorPuerto{pid, lineas.value(1).trimmed().toStdString()};
}

FalloApertura EstadoDeErrno(int numero) {
    switch (numero) {
        case EACCES:
        case EPERM:
        case EROFS:
            return FalloApertura::Permiso;
        case EBUSY:
            return FalloApertura::EnUso;
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
        case EIO:  // a serial port the machine names but has no hardware behind
            return FalloApertura::Ausente;
        default:
            return FalloApertura::Otro;
    }
}

std::optional<qint64> PidDeFlock(const QByteArray& locks, quint32 mayor, quint32 menor,
                                 quint64 inodo) {
    // "1: FLOCK  ADVISORY  WRITE 4321 00:1a:3 0 EOF"; a waiter's line has "->"
    // after the number and holds nothing.
    const QString dispositivo = QStringLiteral("%1:%2:%3")
                                    .arg(mayor, 2, 16, QLatin1Char('0'))
                                    .arg(menor, 2, 16, QLatin1Char('0'))
                                    .arg(inodo);
    for (const QByteArray& linea : locks.split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.size() < 6 || campos[1] != "FLOCK") continue;
        if (QString::fromLatin1(campos[5]).compare(dispositivo, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const qint64 pid = campos[4].toLongLong(&ok);
        if (ok && pid > 0) return pid;
    }
    return std::nullopt;
}

QString ComillasDeShell(const QString& texto) {
    static const QString seguros = QStringLiteral("/._-+:,@%=");
    if (!texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) {
            return (c.unicode() < 128 && c.isLetterOrNumber()) || seguros.contains(c);
        }))
        return texto;
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

QStringList ConsolasDelSistema(const QByteArray& activas, const QString& dev) {
    QStringList consolas;
    for (const QByteArray& nombre : activas.simplified().split(' ')) {
        const QString n = QString::fromLocal8Bit(nombre);
        if (n.isEmpty() || n.startsWith(QLatin1Char('/')) ||
            n.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            continue;
        consolas << dev + QLatin1Char('/') + n;
    }
    return consolas;
}

QString TextoEstado(const Tenencia& t) {
    switch (t.estado) {
        case FalloApertura::Ninguno:
            return QStringLiteral("libre");
        case FalloApertura::EnUso: {
            if (!t.poseedor && !t.motivo.isEmpty()) return QStringLiteral("en uso: ") + t.motivo;
            if (!t.poseedor) return QStringLiteral("en uso por otro programa");
            if (t.poseedor->sistema)
                return QStringLiteral(
                    "en uso por el sistema: es su consola, y el sistema escribe allí sus propios "
                    "mensajes");
            const bool propio = t.poseedor->pid == QCoreApplication::applicationPid();
            QString texto = QStringLiteral("en uso por el proceso %1 (%2)%3")
                                .arg(t.poseedor->pid)
                                .arg(t.poseedor->programa.empty()
                                         ? QStringLiteral("sin nombre")
                                         : QString::fromStdString(t.poseedor->programa))
                                .arg(propio ? QStringLiteral(", este mismo programa") : QString());
            // The number may belong to another program by now, started after the
            // one that wrote the lock: the file to clear is then at hand.
            if (!t.candado.isEmpty() && !propio)
                texto += QStringLiteral(
                             ", según el archivo de bloqueo %1 (si ese proceso no usa el "
                             "puerto, el archivo quedó de un programa anterior: bórrelo con "
                             "sudo rm %2)")
                             .arg(t.candado, ComillasDeShell(t.candado));
            return texto;
        }
        case FalloApertura::Permiso:
            return QStringLiteral("permiso denegado: ") + t.remedio;
        case FalloApertura::Ausente:
            return QStringLiteral("no existe");
        case FalloApertura::NoEsPuerto:
            return QStringLiteral("no es un puerto serie");
        case FalloApertura::Otro:
        // A device never gives the network's reasons.
        case FalloApertura::ConexionRechazada:
        case FalloApertura::EquipoDesconocido:
        case FalloApertura::SinRuta:
        case FalloApertura::ConexionDemorada:
            break;
    }
    // The system's words for it are in `detalle`, shown in the trace and the JSON.
    return QStringLiteral(
        "no se puede abrir: el sistema lo rechazó por una razón que no es falta, uso ni "
        "permiso");
}

}  // namespace cotelor
