/*
 * Writes one JSON line per audit request to the log file. Abrir must succeed before Agregar. Both
 * go through `archivo_` and leave any failure reason in `error_` for Error() to report.
 * HoraLocalIso supplies the time stamp stored in each line.
 */
#include "cli/Registro.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "cli/ClavesJson.h"

namespace cotelor {
namespace {

// Each byte becomes one character, so printer bytes and field values survive whatever their
// encoding.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

bool Registro::Abrir(const std::string& ruta) {
    return archivo_.Abrir(ruta, error_);
}

bool Registro::Agregar(const PedidoRegistrado& pedido, int codigo) {
    QJsonArray campos;
    for (const std::string& campo : pedido.campos) campos.append(Latin1(campo));
    // These nine keys appear on every line. The result key also depends on whether a signal was
    // recorded.
    const QJsonObject linea{
        {json::kTime, QString::fromStdString(pedido.hora)},
        {json::kWorkstation, QString::fromLocal8Bit(pedido.puesto.c_str())},
        {json::kPort, QString::fromLocal8Bit(pedido.puerto.c_str())},
        {json::kCommand, QString::fromStdString(pedido.comando)},
        {json::kFields, campos},
        {json::kResult, json::ClaveResultado(codigo, !pedido.senal.empty())},
        {json::kPrinterStatus, Latin1(pedido.estadoImpresora)},
        {json::kFiscalStatus, Latin1(pedido.estadoFiscal)},
        {json::kExitCode, codigo},
    };
    QJsonObject completa = linea;
    // The optional keys are added only when set, so an ordinary request's line carries only the
    // fixed keys.
    if (!pedido.falloApertura.isEmpty()) completa[json::kOpenFailure] = pedido.falloApertura;
    if (!pedido.fallo.empty()) completa[json::kFailure] = QString::fromStdString(pedido.fallo);
    if (!pedido.senal.empty()) {
        completa[json::kSignal] = QString::fromStdString(pedido.senal);
        completa[json::kFrameSent] = pedido.tramaEnviada;
    }
    // Compact output plus a line feed keeps each request on exactly one line.
    const QByteArray texto = QJsonDocument(completa).toJson(QJsonDocument::Compact) + '\n';
    return archivo_.Agregar(texto, error_);
}

std::string HoraLocalIso() {
    // The offset always written as +hh:mm (also +00:00, where ISO allows "Z"),
    // so every line has the same shape.
    const QDateTime ahora = QDateTime::currentDateTime();
    // The offset comes in seconds; for example, -10800 s becomes -180 minutes, giving "-03:00".
    const int minutos = ahora.offsetFromUtc() / 60;
    // 330 minutes gives "+05:30": the hours and the minutes are each padded to two digits.
    const QString desfase = QStringLiteral("%1%2:%3")
                                .arg(minutos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                .arg(std::abs(minutos) / 60, 2, 10, QLatin1Char('0'))
                                .arg(std::abs(minutos) % 60, 2, 10, QLatin1Char('0'));
    return (ahora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + desfase).toStdString();
}

}  // namespace cotelor
