/*
 * Reads a skin number from a reply and maps it to one of five skin rows. The last row is the
 * fallback for anything outside 1 to 4.
 */
#include "app/TablaSkins.h"

#include <charconv>
#include <cmath>

namespace cotelor {

namespace {

constexpr FilaSkin kFilas[] = {
    {"/Styles/Vista.cjstyles", ""},        {"/Styles/WinXP.Luna.cjstyles", ""},
    {"/Styles/WinXP.Royale.cjstyles", ""}, {"/Styles/iTunes", "Normalitunes.ini"},
    {"/Styles/Office2007.cjstyles", ""},
};

bool EsBlanco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool EsDigito(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<qint16> NumeroDeSkin(std::string_view respuesta) {
    std::string limpio;
    bool hayDigitos = false;
    bool hayPunto = false;
    // Blanks anywhere are skipped, a sign counts only in front, one point is kept, and any other
    // character ends the number: " 12a" gives 12 and "1.2.3" gives 1.2.
    for (char c : respuesta) {
        if (EsBlanco(c)) continue;
        if (limpio.empty() && (c == '-' || c == '+')) {
            limpio += c;
        } else if (EsDigito(c)) {
            limpio += c;
            hayDigitos = true;
        } else if (c == '.' && !hayPunto) {
            limpio += c;
            hayPunto = true;
        } else {
            break;
        }
    }
    // No digits, as in "-" or "abc", gives 0 rather than no value.
    if (!hayDigitos) return qint16{0};
    // from_chars for a double does not accept a leading plus.
    if (limpio.front() == '+') limpio.erase(0, 1);

    double valor = 0.0;
    const std::errc error = std::from_chars(limpio.data(), limpio.data() + limpio.size(), valor).ec;
    // A double overflow gives no value, as an out-of-range qint16 does; any other parse failure
    // gives 0.
    if (error == std::errc::result_out_of_range) return std::nullopt;
    if (error != std::errc{}) return qint16{0};
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    const double redondeado = std::nearbyint(valor);
    // 2.5 rounds to 2 and 32767.4 to 32767, but 32767.6 becomes 32768 and so gives no value.
    if (redondeado < -32768.0 || redondeado > 32767.0) return std::nullopt;
    return static_cast<qint16>(redondeado);
}

const FilaSkin& FilaDeSkin(std::optional<qint16> numero) {
    // Skin 1 is row 0; 0, 5 or no number takes the last row.
    if (numero && *numero >= 1 && *numero <= 4) return kFilas[*numero - 1];
    return kFilas[4];
}

}  // namespace cotelor
