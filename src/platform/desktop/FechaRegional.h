#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <string>

namespace cotelor {

// The printer keeps a year by its last two digits, so only 2000 to 2099 can be
// asked for: any other year would be read as one of these.
inline constexpr int kPrimerAnio = 2000;
inline constexpr int kUltimoAnio = 2099;

inline constexpr bool AnioEnRango(int anio) {
    return anio >= kPrimerAnio && anio <= kUltimoAnio;
}

// Why a year cannot go out, as the rest of a sentence that names where it was
// written: `tiene un año fuera de 2000 a 2099 ("01/03/2201"): la impresora ...`.
QString MotivoAnio(const QString& texto);

enum class ProblemaFecha { Ninguno, NoEsFecha, AnioFueraDeRango };

// A date typed by the user, and the six characters YYMMDD the printer takes
// for it (the last two digits of the year, then month and day with two digits
// each).
struct FechaLeida {
    ProblemaFecha problema = ProblemaFecha::NoEsFecha;
    QDate fecha;         // the day read (also when its year is out of range)
    std::string aammdd;  // empty unless problema is Ninguno
};

// Accepted: day, month and year as numbers in the order of the locale's short
// date format (day first when there is no regional setting, as under C/POSIX),
// separated by '/', '-' or '.' (the same one twice), with a two- or four-digit
// year; and always a four-digit year first (yyyy-mm-dd). Blanks around the text
// are ignored. A two-digit year is read as 2000 to 2099, so 29/02/00 is a day;
// a four-digit year outside 2000 to 2099 is refused. Nothing else is guessed:
// a text that does not name one real day is refused.
FechaLeida LeerFecha(const QString& texto, const QLocale& locale = QLocale());

// The accepted form in the locale's order, with an example: "dd/mm/aaaa (por
// ejemplo 31/12/2024)".
QString FormaDeFecha(const QLocale& locale = QLocale());

// Why a date field cannot go out, as the rest of a sentence that names the
// field (empty when it can): the year's reason, or that the field is empty or
// holds no date, with the form to write it in. One text per reason for both
// front ends.
QString MotivoFecha(const FechaLeida& leida, const QString& texto,
                    const QLocale& locale = QLocale());

// How a date was read, in words that leave no doubt about day and month:
// "5 de marzo de 2021".
QString FechaEnPalabras(const QDate& fecha);

}  // namespace cotelor
