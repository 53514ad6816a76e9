// Text from outside made safe for a terminal.
#include <gtest/gtest.h>

#include "platform/desktop/TextoVisible.h"

namespace cotelor {
namespace {

// One row: the input bytes, whether line feeds may pass through, and the exact text expected back.
struct CasoVisible {
    const char* nombre;
    // May hold a NUL; NulYDel builds it with an explicit length of 4 so the NUL is not cut off.
    std::string texto;
    bool saltos;
    std::string visible;
};

// Names a row by nombre alone, so a failure never prints raw control bytes to the test's own
// terminal.
void PrintTo(const CasoVisible& c, std::ostream* os) {
    *os << c.nombre;
}

class TextoVisibleTest : public ::testing::TestWithParam<CasoVisible> {};

TEST_P(TextoVisibleTest, NingunControlLlegaCrudo) {
    const CasoVisible& c = GetParam();
    EXPECT_EQ(TextoVisible(c.texto, c.saltos), c.visible);
    // Twice is the same as once: a backslash is not doubled.
    EXPECT_EQ(TextoVisible(TextoVisible(c.texto, c.saltos), c.saltos), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TextoVisibleTest,
    ::testing::Values(CasoVisible{"CastellanoIntacto", "año, número, «sí» — ñandú", false,
                                  "año, número, «sí» — ñandú"},
                      CasoVisible{"BorrarPantallaYTitulo", "a\x1b[2J\x1b]0;t\x07z", false,
                                  "a\\x1b[2J\\x1b]0;t\\x07z"},
                      CasoVisible{"NulYDel", std::string("a\0b\x7f", 4), false, "a\\x00b\\x7f"},
                      CasoVisible{"SaltoEscapadoEnUnaLinea", "a\nb\r\tc", false,
                                  "a\\x0ab\\x0d\\x09c"},
                      CasoVisible{"SaltoConservadoSiSePide", "a\nb\r", true, "a\nb\\x0d"},
                      // C1 as UTF-8 (U+009B is a terminal's CSI), and as a stray byte.
                      CasoVisible{"C1EnUtf8",
                                  "a\xc2\x9b"
                                  "2Jb\xc2\x85",
                                  false, "a\\u009b2Jb\\u0085"},
                      CasoVisible{"BytesQueNoSonUtf8", "a\x9b\xff\xc3", false, "a\\x9b\\xff\\xc3"},
                      CasoVisible{"FormasLargasYSurrogates", "\xc0\x80\xe0\x80\x80\xed\xa0\x80",
                                  false, "\\xc0\\x80\\xe0\\x80\\x80\\xed\\xa0\\x80"},
                      CasoVisible{"NoBreakSpaceYEmoji",
                                  "a\xc2\xa0"
                                  "b\xf0\x9f\x96\xa8",
                                  false,
                                  "a\xc2\xa0"
                                  "b\xf0\x9f\x96\xa8"}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor
