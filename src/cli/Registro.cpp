#include "cli/Registro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/ClavesJson.h"

namespace cotelor {
namespace {

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The request's end in words, for a reader of the log: how it was cut short,
// or its exit status.
QString Resultado(const PedidoRegistrado& pedido, int codigo) {
    if (!pedido.senal.empty()) return QStringLiteral("interrumpido");
    switch (codigo) {
        case 0:
            return QStringLiteral("aceptado");
        case 1:
            return QStringLiteral("error-fiscal");
        case 2:
            return QStringLiteral("error-comunicacion");
        case 64:
            return QStringLiteral("datos-invalidos");
        case 78:
            return QStringLiteral("puerto-guardado-invalido");
        default:
            return QStringLiteral("falla-interna");
    }
}

// Why the system refused, in words for the user.
std::string PorQue(int numero) {
    switch (numero) {
        case ENOENT:
        case ENOTDIR:
            return "la carpeta no existe";
        case EACCES:
        case EPERM:
            return "no tiene permiso para escribir ahí";
        case EISDIR:
            return "es una carpeta";
        case ENXIO:
            return "no es un archivo común; dé la ruta de un archivo";
        case ELOOP:
            return "es un enlace simbólico; dé la ruta del archivo real";
        case ENOSPC:
        case EDQUOT:
            return "el disco está lleno";
        case EFBIG:
            return "el archivo llegó al tamaño máximo";
        case EROFS:
            return "el disco sólo se puede leer";
        default:
            return std::strerror(numero);
    }
}

}  // namespace

Registro::~Registro() {
    if (fd_ >= 0) ::close(fd_);
}

bool Registro::Abrir(const std::string& ruta) {
    // Append: the system puts every write at the end. Non-blocking: a FIFO
    // with nobody reading would otherwise hold the open for ever. No link as
    // the last component: one planted in a shared folder would have the log
    // written into its target.
    fd_ = ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW,
                 0666);
    if (fd_ < 0) {
        const int numero = errno;
        struct stat enlace {};
        // ELOOP also names a loop of links in the folders on the way.
        error_ =
            numero == ELOOP && (::lstat(ruta.c_str(), &enlace) != 0 || !S_ISLNK(enlace.st_mode))
                ? std::strerror(numero)
                : PorQue(numero);
        return false;
    }
    struct stat datos {};
    if (::fstat(fd_, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        error_ = "no es un archivo común; dé la ruta de un archivo";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool Registro::Agregar(const PedidoRegistrado& pedido, int codigo) {
    QJsonArray campos;
    for (const std::string& campo : pedido.campos) campos.append(Latin1(campo));
    const QJsonObject linea{
        {json::kTime, QString::fromStdString(pedido.hora)},
        {json::kWorkstation, QString::fromLocal8Bit(pedido.puesto.c_str())},
        {json::kPort, QString::fromLocal8Bit(pedido.puerto.c_str())},
        {json::kCommand, QString::fromStdString(pedido.comando)},
        {json::kFields, campos},
        {json::kResult, Resultado(pedido, codigo)},
        {json::kPrinterStatus, Latin1(pedido.estadoImpresora)},
        {json::kFiscalStatus, Latin1(pedido.estadoFiscal)},
        {json::kExitCode, codigo},
    };
    QJsonObject completa = linea;
    if (!pedido.falloApertura.isEmpty()) completa[json::kOpenFailure] = pedido.falloApertura;
    if (!pedido.fallo.empty()) completa[json::kFailure] = QString::fromStdString(pedido.fallo);
    if (!pedido.senal.empty()) {
        completa[json::kSignal] = QString::fromStdString(pedido.senal);
        completa[json::kFrameSent] = pedido.tramaEnviada;
    }
    const QByteArray texto = QJsonDocument(completa).toJson(QJsonDocument::Compact) + '\n';
    // One write, never a second for the rest: with another program appending
    // meanwhile, a rest would land after its line.
    ssize_t escrito;
    do {
        escrito = ::write(fd_, texto.constData(), static_cast<size_t>(texto.size()));
    } while (escrito < 0 && errno == EINTR);
    if (escrito == texto.size()) return true;
    // A short write to a regular file: the disk (or the file's limit) is full.
    error_ = PorQue(escrito < 0 ? errno : ENOSPC);
    if (escrito > 0) {
        // The offset is where this write ended, whatever others appended
        // before it: the file is cut back to where the line began.
        const off_t fin = ::lseek(fd_, 0, SEEK_CUR);
        if (fin < escrito || ::ftruncate(fd_, fin - escrito) != 0) {
            error_ += "; el comienzo de la línea quedó en el archivo y no se pudo quitar";
            return false;
        }
    }
    error_ += "; el registro quedó como estaba, sin esta línea";
    return false;
}

std::string HoraLocalIso() {
    // The offset always written as +hh:mm (also +00:00, where ISO allows "Z"),
    // so every line has the same shape.
    const QDateTime ahora = QDateTime::currentDateTime();
    const int minutos = ahora.offsetFromUtc() / 60;
    const QString desfase = QStringLiteral("%1%2:%3")
                                .arg(minutos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                .arg(std::abs(minutos) / 60, 2, 10, QLatin1Char('0'))
                                .arg(std::abs(minutos) % 60, 2, 10, QLatin1Char('0'));
    return (ahora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + desfase).toStdString();
}

}  // namespace cotelor
