#include <gtest/gtest.h>

#include "FechaRegional.h"

namespace cotelor {
namespace {

struct CasoFecha {
    const char* nombre;
    QLocale::Language idioma;
    QLocale::Territory territorio;
    const char* texto;
    std::optional<std::string> esperado;
};

void PrintTo(const CasoFecha& c, std::ostream* os) {
    *os << c.nombre;
}

class FechaTest : public ::testing::TestWithParam<CasoFecha> {};

TEST_P(FechaTest, Tabla) {
    const CasoFecha& c = GetParam();
    const QLocale locale = c.idioma == QLocale::C ? QLocale::c() : QLocale(c.idioma, c.territorio);
    EXPECT_EQ(FechaAAMMDD(QString::fromUtf8(c.texto), locale), c.esperado) << c.texto;
}

constexpr auto C = QLocale::C;
constexpr auto Es = QLocale::Spanish;
constexpr auto En = QLocale::English;
constexpr auto Ar = QLocale::Argentina;
constexpr auto Us = QLocale::UnitedStates;
constexpr auto Cualquiera = QLocale::AnyTerritory;

INSTANTIATE_TEST_SUITE_P(
    Casos, FechaTest,
    ::testing::Values(CasoFecha{"DiaAntesDelMes", C, Cualquiera, "5/3/2021", "210305"},
                      CasoFecha{"ConCeros", C, Cualquiera, "05/03/2021", "210305"},
                      CasoFecha{"FinDeAnio", C, Cualquiera, "31/12/2021", "211231"},
                      CasoFecha{"PrimeroDeFebrero", C, Cualquiera, "1/2/2021", "210201"},
                      CasoFecha{"AnioCorto", C, Cualquiera, "5/3/21", "210305"},
                      CasoFecha{"AnioCortoDeOtroSiglo", C, Cualquiera, "5/3/99", "990305"},
                      CasoFecha{"DosMilCinco", C, Cualquiera, "5/3/2005", "050305"},
                      CasoFecha{"Iso", C, Cualquiera, "2021-03-05", "210305"},
                      CasoFecha{"Blancos", C, Cualquiera, "  5/3/2021 ", "210305"},
                      CasoFecha{"Bisiesto", C, Cualquiera, "29/02/2024", "240229"},
                      CasoFecha{"Vacio", C, Cualquiera, "", std::nullopt},
                      CasoFecha{"SoloBlancos", C, Cualquiera, "   ", std::nullopt},
                      CasoFecha{"TreintaYUnoDeFebrero", C, Cualquiera, "31/02/2021", std::nullopt},
                      CasoFecha{"NoBisiesto", C, Cualquiera, "29/02/2021", std::nullopt},
                      CasoFecha{"MesTrece", C, Cualquiera, "1/13/2021", std::nullopt},
                      CasoFecha{"Texto", C, Cualquiera, "FECHA", std::nullopt},
                      CasoFecha{"YaConvertida", C, Cualquiera, "210305", std::nullopt},
                      CasoFecha{"SobraAlFinal", C, Cualquiera, "5/3/2021x", std::nullopt},
                      CasoFecha{"RegionalArgentina", Es, Ar, "5/3/21", "210305"},
                      CasoFecha{"RegionalArgentinaCompleta", Es, Ar, "05/03/2021", "210305"},
                      // Under a month-first regional setting its short form wins.
                      CasoFecha{"RegionalEstadosUnidos", En, Us, "3/5/21", "210305"},
                      CasoFecha{"RegionalYLuegoIso", En, Us, "2021-03-05", "210305"}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor
