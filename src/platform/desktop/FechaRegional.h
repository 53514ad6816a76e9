#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <string>

namespace cotelor {

// A date typed by the user as the six characters YYMMDD the printer takes (the
// last two digits of the year, then month and day with two digits each), or
// nullopt when the text is not a date.
//
// Accepted: day, month and year as numbers in the order of the locale's short
// date format (day first when there is no regional setting, as under C/POSIX),
// separated by '/', '-' or '.' (the same one twice), with a two- or four-digit
// year; and always a four-digit year first (yyyy-mm-dd). Blanks around the text
// are ignored. A two-digit year is read as 2000 to 2099, so 29/02/00 is a day.
// Nothing else is guessed: a text that does not name one real day is refused.
std::optional<std::string> FechaAAMMDD(const QString& texto, const QLocale& locale = QLocale());

}  // namespace cotelor
