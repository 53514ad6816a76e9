#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

namespace cotelor {

// One row of the skin table: path below the program's folder, with '/' as the
// separator, and the skin's second load argument.
struct FilaSkin {
    const char* ruta;
    const char* segundoArgumento;
};

// The number at the start of an INI answer, read as the old Val() did: blanks
// anywhere are skipped, an optional sign, digits with '.' as the decimal
// point; reading stops at the first other character, and no number gives 0.
// Rounded to the nearest whole number, halves to even. Empty when the result
// does not fit a signed 16-bit integer.
std::optional<qint16> NumeroDeSkin(std::string_view respuesta);

// Rows 1 to 4 by number; every other number (and none) takes the last row.
const FilaSkin& FilaDeSkin(std::optional<qint16> numero);

}  // namespace cotelor
