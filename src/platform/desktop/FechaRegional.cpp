/*
 * Reads a typed date by its shape. A regular expression splits it into three groups of digits.
 * Unless the first group has four digits, the locale's short format decides which group is day,
 * month and year, and QDate decides whether that day exists. The result carries the date, a
 * ProblemaFecha and the YYMMDD text. MotivoFecha and FormaDeFecha turn a refusal into the message,
 * and FechaEnPalabras writes a date with the month in words.
 */
#include "platform/desktop/FechaRegional.h"

#include <QRegularExpression>

namespace cotelor {

namespace {

enum class Orden { DiaMesAnio, MesDiaAnio, AnioMesDia };

// The order of day, month and year in the locale's short date format. Without a
// regional setting, or with a format that does not show all three, the day
// comes first, as in Argentina.
Orden OrdenDe(const QLocale& locale) {
    // The C locale stands for no regional setting, so the day goes first.
    if (locale.language() == QLocale::C) return Orden::DiaMesAnio;
    const QString formato = locale.dateFormat(QLocale::ShortFormat);
    // Only the first 'd', 'M' and 'y' are compared. For example, "M/d/yy" puts mes at 0 and dia at
    // 2, giving MesDiaAnio, and "yyyy-MM-dd" gives AnioMesDia.
    const qsizetype dia = formato.indexOf(QLatin1Char('d'));
    const qsizetype mes = formato.indexOf(QLatin1Char('M'));
    const qsizetype anio = formato.indexOf(QLatin1Char('y'));
    if (dia < 0 || mes < 0 || anio < 0) return Orden::DiaMesAnio;
    if (anio < mes && mes < dia) return Orden::AnioMesDia;
    if (mes < dia) return Orden::MesDiaAnio;
    return Orden::DiaMesAnio;
}

// Two digits are a year of this century; four are the year itself.
int Anio(const QString& digitos) {
    // "05" is 2005. A year of one or three digits gives 0, which LeerFecha refuses.
    if (digitos.size() == 2) return 2000 + digitos.toInt();
    if (digitos.size() == 4) return digitos.toInt();
    return 0;
}

}  // namespace

FechaLeida LeerFecha(const QString& texto, const QLocale& locale) {
    FechaLeida leida;
    // Three groups of digits, one separator used twice.
    static const QRegularExpression forma(
        QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,2})\\2(\\d{1,4})$"));
    const QRegularExpressionMatch partes = forma.match(texto.trimmed());
    if (!partes.hasMatch()) return leida;
    const QString primera = partes.captured(1);
    const QString segunda = partes.captured(3);
    const QString tercera = partes.captured(4);

    int anio = 0, mes = 0, dia = 0;
    // A four-digit first group is always year, month, day, whatever the locale: "2024-12-31" gives
    // 2024, 12, 31.
    if (primera.size() == 4) {
        anio = primera.toInt();
        mes = segunda.toInt();
        dia = tercera.toInt();
    } else {
        // A three-digit first group is neither a two-digit year nor a day or month.
        if (primera.size() > 2) return leida;
        switch (OrdenDe(locale)) {
            case Orden::DiaMesAnio:
                dia = primera.toInt();
                mes = segunda.toInt();
                anio = Anio(tercera);
                break;
            case Orden::MesDiaAnio:
                mes = primera.toInt();
                dia = segunda.toInt();
                anio = Anio(tercera);
                break;
            case Orden::AnioMesDia:
                // With the year first and written short, the last group is the day, so more than
                // two digits is refused.
                if (tercera.size() > 2) return leida;
                anio = Anio(primera);
                mes = segunda.toInt();
                dia = tercera.toInt();
                break;
        }
    }
    const QDate fecha(anio, mes, dia);
    // QDate refuses month 13, 31/04 or 29/02 of a year that is not a leap year.
    if (anio == 0 || !fecha.isValid()) return leida;
    leida.fecha = fecha;
    // The date is kept even when its year is out of range, so a caller can show it along with the
    // year's reason.
    if (!AnioEnRango(fecha.year())) {
        leida.problema = ProblemaFecha::AnioFueraDeRango;
        return leida;
    }
    leida.problema = ProblemaFecha::Ninguno;
    // For example, 5/3/2021 in day-first order becomes "210305".
    leida.aammdd = QStringLiteral("%1%2%3")
                       .arg(fecha.year() % 100, 2, 10, QLatin1Char('0'))
                       .arg(fecha.month(), 2, 10, QLatin1Char('0'))
                       .arg(fecha.day(), 2, 10, QLatin1Char('0'))
                       .toStdString();
    return leida;
}

QString FormaDeFecha(const QLocale& locale) {
    switch (OrdenDe(locale)) {
        case Orden::MesDiaAnio:
            return QStringLiteral("mm/dd/aaaa (por ejemplo 12/31/2024)");
        case Orden::AnioMesDia:
            return QStringLiteral("aaaa-mm-dd (por ejemplo 2024-12-31)");
        case Orden::DiaMesAnio:
            break;
    }
    return QStringLiteral("dd/mm/aaaa (por ejemplo 31/12/2024)");
}

QString MotivoAnio(const QString& texto) {
    return QStringLiteral(
               "tiene un año fuera de %1 a %2 (\"%3\"): la impresora guarda sólo dos cifras "
               "del año y lo leería como otro")
        .arg(kPrimerAnio)
        .arg(kUltimoAnio)
        .arg(texto);
}

QString MotivoFecha(const FechaLeida& leida, const QString& texto, const QLocale& locale) {
    switch (leida.problema) {
        case ProblemaFecha::Ninguno:
            return {};
        case ProblemaFecha::AnioFueraDeRango:
            return MotivoAnio(texto);
        case ProblemaFecha::NoEsFecha:
            break;
    }
    // Empty text, or blanks only, reads "está vacío". Any other text is quoted as typed. The
    // accepted form for the locale follows in both cases.
    return (texto.trimmed().isEmpty()
                ? QStringLiteral("está vacío")
                : QStringLiteral("no tiene una fecha válida (\"%1\")").arg(texto)) +
           QStringLiteral(". Escriba la fecha como ") + FormaDeFecha(locale);
}

QString FechaEnPalabras(const QDate& fecha) {
    static const char* const kMeses[] = {"enero",      "febrero", "marzo",     "abril",
                                         "mayo",       "junio",   "julio",     "agosto",
                                         "septiembre", "octubre", "noviembre", "diciembre"};
    // A valid date has a month from 1 to 12, so the index stays within the table.
    if (!fecha.isValid()) return {};
    return QStringLiteral("%1 de %2 de %3")
        .arg(fecha.day())
        .arg(QLatin1String(kMeses[fecha.month() - 1]))
        .arg(fecha.year());
}

}  // namespace cotelor
