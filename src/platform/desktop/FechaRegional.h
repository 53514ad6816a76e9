#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <string>

namespace cotelor {

// A date typed by the user as the six characters YYMMDD the printer takes (the
// last two digits of the year, then month and day with two digits each), or
// nullopt when the text is not a date. Accepted forms, blanks around them
// ignored: the locale's short date form when a regional setting is in force (the
// locale is not C), then d/m/yyyy, d/m/yy and yyyy-mm-dd (day before month, as in
// Argentina). Only the last two digits of the year count, so a two-digit year
// gives the same result whatever century the conversion assumes.
std::optional<std::string> FechaAAMMDD(const QString& texto, const QLocale& locale = QLocale());

}  // namespace cotelor
