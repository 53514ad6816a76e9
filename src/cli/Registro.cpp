#include "cli/Registro.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

namespace cotelor {
namespace {

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The exit status in words, for a reader of the log.
QString Resultado(int codigo) {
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

}  // namespace

bool Registro::Abrir(const std::string& ruta) {
    archivo_.setFileName(QString::fromLocal8Bit(ruta.c_str()));
    // Append: the system puts every write at the end (O_APPEND). Unbuffered:
    // a line is handed to the system in one write, never split across two.
    return archivo_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

std::string Registro::Error() const {
    return archivo_.errorString().toLocal8Bit().toStdString();
}

bool Registro::Agregar(const PedidoRegistrado& pedido, int codigo) {
    QJsonArray campos;
    for (const std::string& campo : pedido.campos) campos.append(Latin1(campo));
    const QJsonObject linea{
        {QStringLiteral("time"), QString::fromStdString(pedido.hora)},
        {QStringLiteral("workstation"), QString::fromLocal8Bit(pedido.puesto.c_str())},
        {QStringLiteral("port"), QString::fromLocal8Bit(pedido.puerto.c_str())},
        {QStringLiteral("command"), QString::fromStdString(pedido.comando)},
        {QStringLiteral("fields"), campos},
        {QStringLiteral("result"), Resultado(codigo)},
        {QStringLiteral("printerStatus"), Latin1(pedido.estadoImpresora)},
        {QStringLiteral("fiscalStatus"), Latin1(pedido.estadoFiscal)},
        {QStringLiteral("exitCode"), codigo},
    };
    QJsonObject completa = linea;
    if (!pedido.falloApertura.isEmpty())
        completa[QStringLiteral("openFailure")] = pedido.falloApertura;
    if (!pedido.fallo.empty()) completa[QStringLiteral("failure")] = QString::fromStdString(pedido.fallo);
    const QByteArray texto = QJsonDocument(completa).toJson(QJsonDocument::Compact) + '\n';
    return archivo_.write(texto) == texto.size();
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
