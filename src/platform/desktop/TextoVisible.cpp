/*
 * Turns text into something a terminal shows without obeying it. TextoVisible walks the bytes,
 * copying printable ASCII and each well-formed UTF-8 character unchanged, and writing control
 * characters and stray bytes as escapes built by Escape. LargoUtf8 decides how many bytes make one
 * valid character.
 */
#include "platform/desktop/TextoVisible.h"

#include <cstdio>

namespace cotelor {

namespace {

void Escape(std::string& r, const char* forma, unsigned valor) {
    char texto[8];
    std::snprintf(texto, sizeof texto, forma, valor);
    r += texto;
}

// The length of the well-formed UTF-8 character at `i` (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0.
std::size_t LargoUtf8(std::string_view t, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char b = byte(i);
    std::size_t largo = 0;
    // For example E0 80 80 is refused, because after E0 the second byte must be at least A0.
    unsigned char min = 0x80, max = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        largo = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        largo = 3;
        if (b == 0xE0) min = 0xA0;
        if (b == 0xED) max = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        largo = 4;
        if (b == 0xF0) min = 0x90;
        if (b == 0xF4) max = 0x8F;
    } else {
        return 0;
    }
    if (i + largo > t.size() || byte(i + 1) < min || byte(i + 1) > max) return 0;
    for (std::size_t k = 2; k < largo; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return largo;
}

}  // namespace

std::string TextoVisible(std::string_view texto, bool saltos) {
    std::string r;
    r.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size();) {
        const auto b = static_cast<unsigned char>(texto[i]);
        if (b < 0x80) {
            if ((b < 0x20 && !(saltos && b == '\n')) || b == 0x7F)
                Escape(r, "\\x%02x", b);
            else
                r += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t largo = LargoUtf8(texto, i);
        // An invalid byte is escaped alone and scanning resumes at the next byte, so a cut-off E2
        // 82 comes out as \xe2\x82.
        if (largo == 0) {
            Escape(r, "\\x%02x", b);
            ++i;
        } else if (b == 0xC2 && static_cast<unsigned char>(texto[i + 1]) <= 0x9F) {
            Escape(r, "\\u%04x", static_cast<unsigned char>(texto[i + 1]));
            i += 2;
        } else {
            r.append(texto.substr(i, largo));
            i += largo;
        }
    }
    return r;
}

}  // namespace cotelor
