#include "FechaRegional.h"

#include <QDate>

namespace cotelor {

std::optional<std::string> FechaAAMMDD(const QString& texto, const QLocale& locale) {
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) return std::nullopt;

    QDate fecha;
    if (locale.language() != QLocale::C) fecha = locale.toDate(limpio, QLocale::ShortFormat);
    for (const char* formato : {"d/M/yyyy", "d/M/yy", "yyyy-MM-dd"}) {
        if (fecha.isValid()) break;
        fecha = QDate::fromString(limpio, QString::fromLatin1(formato));
    }
    if (!fecha.isValid()) return std::nullopt;

    const int anio = ((fecha.year() % 100) + 100) % 100;
    return QStringLiteral("%1%2%3")
        .arg(anio, 2, 10, QLatin1Char('0'))
        .arg(fecha.month(), 2, 10, QLatin1Char('0'))
        .arg(fecha.day(), 2, 10, QLatin1Char('0'))
        .toStdString();
}

}  // namespace cotelor
