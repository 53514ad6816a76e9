#include "ListaPuertos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Sonda.h"

namespace cotelor {

namespace {

bool EsNumero(const QString& texto) {
    return !texto.isEmpty() &&
           std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

QString NombreDeProceso(const QString& raizProc, qint64 pid) {
    QFile comm(QStringLiteral("%1/%2/comm").arg(raizProc).arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool Vive(const QString& raizProc, qint64 pid) {
    return pid > 0 && QFileInfo(QStringLiteral("%1/%2").arg(raizProc).arg(pid)).isDir();
}

std::optional<Poseedor> PorCandado(const QString& ruta, const QStringList& carpetas,
                                   const QString& raizProc) {
    for (const QString& carpeta : carpetas) {
        for (const QString& nombre : NombresCandado(ruta)) {
            QFile candado(QDir(carpeta).filePath(nombre));
            if (!candado.open(QIODevice::ReadOnly)) continue;
            std::optional<Poseedor> p = LeerCandado(candado.read(4096));
            // A lock left by a program that is gone holds nothing.
            if (!p || !Vive(raizProc, p->pid)) continue;
            if (const QString nombreVivo = NombreDeProceso(raizProc, p->pid); !nombreVivo.isEmpty())
                p->nombre = nombreVivo;
            return p;
        }
    }
    return std::nullopt;
}

// A process with the device among its open files (only the processes whose
// files this user may see).
std::optional<Poseedor> PorArchivosAbiertos(const QString& ruta, const QString& raizProc) {
    const QStringList procesos = QDir(raizProc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& proceso : procesos) {
        if (!EsNumero(proceso)) continue;
        const QDir fd(QStringLiteral("%1/%2/fd").arg(raizProc, proceso));
        const QFileInfoList abiertos =
            fd.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& abierto : abiertos) {
            if (abierto.symLinkTarget() != ruta) continue;
            const qint64 pid = proceso.toLongLong();
            return Poseedor{pid, NombreDeProceso(raizProc, pid)};
        }
    }
    return std::nullopt;
}

}  // namespace

QStringList CarpetasCandado() {
    // Where UUCP-style programs (and QSerialPort) look for and leave them.
    return {QStringLiteral("/var/lock"),       QStringLiteral("/run/lock"),
            QStringLiteral("/etc/locks"),      QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),        QStringLiteral("/var/lock/lockdev")};
}

QStringList NombresCandado(const QString& ruta) {
    const QString propio = QStringLiteral("LCK..") + QFileInfo(ruta).fileName();
    QString bajoDev = ruta;
    if (bajoDev.startsWith(QLatin1String("/dev/"))) bajoDev.remove(0, 5);
    bajoDev.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString deQt = QStringLiteral("LCK..") + bajoDev;
    return propio == deQt ? QStringList{propio} : QStringList{propio, deQt};
}

std::optional<Poseedor> LeerCandado(const QByteArray& contenido) {
    // Old HDB locks hold the pid as a binary int of the machine's byte order;
    // the text forms are printable throughout.
    if (contenido.size() == 4 && !std::all_of(contenido.begin(), contenido.end(), [](char c) {
            return (c >= ' ' && c <= '~') || c == '\n';
        })) {
        qint32 pid = 0;
        std::memcpy(&pid, contenido.constData(), sizeof pid);
        if (pid > 0) return Poseedor{pid, {}};
        return std::nullopt;
    }
    const QList<QByteArray> lineas = contenido.split('\n');
    bool ok = false;
    const qint64 pid = lineas.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) return std::nullopt;
    // Qt writes the program's name on the second line.
    return Poseedor{pid, QString::fromUtf8(lineas.value(1).trimmed())};
}

std::optional<Poseedor> PoseedorDe(const QString& ruta, const QStringList& carpetasCandado,
                                   const QString& raizProc) {
    const QString real = QFileInfo(ruta).canonicalFilePath();
    const QString dispositivo = real.isEmpty() ? ruta : real;
    if (auto p = PorCandado(dispositivo, carpetasCandado, raizProc)) return p;
    return PorArchivosAbiertos(dispositivo, raizProc);
}

std::map<QString, QString> RutasEstables(const QString& carpeta) {
    std::map<QString, QString> rutas;
    const QFileInfoList enlaces =
        QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& enlace : enlaces) {
        if (!enlace.isSymLink()) continue;
        const QString destino = enlace.canonicalFilePath();
        if (!destino.isEmpty()) rutas.emplace(destino, enlace.absoluteFilePath());
    }
    return rutas;
}

EstadoPuerto EstadoDeErrno(int numero) {
    switch (numero) {
        case EACCES:
        case EPERM:
        case EROFS:
            return EstadoPuerto::Permiso;
        case EBUSY:
            return EstadoPuerto::EnUso;
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
        case EIO:  // a serial port the machine names but has no hardware behind
            return EstadoPuerto::Ausente;
        default:
            return EstadoPuerto::Error;
    }
}

InfoPuerto ExaminarPuerto(const QString& ruta) {
    InfoPuerto info;
    info.ruta = ruta;
    const QString real = QFileInfo(ruta).canonicalFilePath();
    if (real.isEmpty()) {
        info.estado = EstadoPuerto::Ausente;
        return info;
    }
    // A holder known from its lock file or its open files: nothing is opened.
    if ((info.poseedor = PoseedorDe(real))) {
        info.estado = EstadoPuerto::EnUso;
        return info;
    }
    const ResultadoSonda sonda = Sondear(real);
    info.estado = sonda.estado;
    info.grupo = sonda.grupo;
    info.detalle = sonda.detalle;
    return info;
}

std::vector<InfoPuerto> ListarPuertos() {
    const std::map<QString, QString> estables = RutasEstables();
    std::vector<InfoPuerto> lista;
    for (const QSerialPortInfo& sistema : QSerialPortInfo::availablePorts()) {
        InfoPuerto info = ExaminarPuerto(sistema.systemLocation());
        const QString real = QFileInfo(sistema.systemLocation()).canonicalFilePath();
        if (const auto estable = estables.find(real); estable != estables.end())
            info.rutaEstable = estable->second;
        info.descripcion = sistema.description();
        info.fabricante = sistema.manufacturer();
        info.numeroSerie = sistema.serialNumber();
        if (sistema.hasVendorIdentifier()) info.idFabricante = sistema.vendorIdentifier();
        if (sistema.hasProductIdentifier()) info.idProducto = sistema.productIdentifier();
        lista.push_back(std::move(info));
    }
    std::sort(lista.begin(), lista.end(),
              [](const InfoPuerto& a, const InfoPuerto& b) { return a.ruta < b.ruta; });
    return lista;
}

QString RemedioPermiso(const QString& grupo) {
    // A device of group root is not opened by joining root: the usual serial
    // group is the one to join.
    const QString g =
        grupo.isEmpty() || grupo == QLatin1String("root") ? QStringLiteral("dialout") : grupo;
    QString usuario = qEnvironmentVariable("USER");
    if (usuario.isEmpty()) usuario = QStringLiteral("$USER");
    return QStringLiteral(
               "el dispositivo es del grupo %1; agregue su usuario a ese grupo "
               "(sudo usermod -aG %1 %2) y vuelva a iniciar la sesión")
        .arg(g, usuario);
}

QString TextoEstado(const InfoPuerto& info) {
    const QString sistema =
        info.detalle.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(info.detalle);
    switch (info.estado) {
        case EstadoPuerto::Libre:
            return QStringLiteral("libre");
        case EstadoPuerto::EnUso:
            if (!info.poseedor) return QStringLiteral("en uso por otro programa") + sistema;
            return QStringLiteral("en uso por el proceso %1 (%2)%3")
                .arg(info.poseedor->pid)
                .arg(info.poseedor->nombre.isEmpty() ? QStringLiteral("sin nombre")
                                                     : info.poseedor->nombre)
                .arg(info.poseedor->pid == QCoreApplication::applicationPid()
                         ? QStringLiteral(", este mismo programa")
                         : QString());
        case EstadoPuerto::Permiso:
            return QStringLiteral("permiso denegado: ") + RemedioPermiso(info.grupo);
        case EstadoPuerto::Ausente:
            return QStringLiteral("no existe") + sistema;
        case EstadoPuerto::Error:
            break;
    }
    return QStringLiteral("no se puede abrir") + sistema;
}

}  // namespace cotelor
