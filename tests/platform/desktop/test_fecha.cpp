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
constexpr auto De = QLocale::German;
constexpr auto Ar = QLocale::Argentina;
constexpr auto Us = QLocale::UnitedStates;
constexpr auto Alemania = QLocale::Germany;
constexpr auto Cualquiera = QLocale::AnyTerritory;

// Every row names the day it must give, or that it must give none: a date is
// never turned into another day.
INSTANTIATE_TEST_SUITE_P(
    Casos, FechaTest,
    ::testing::Values(
        // No regional setting: day before month.
        CasoFecha{"DiaAntesDelMes", C, Cualquiera, "5/3/2021", "210305"},
        CasoFecha{"ConCeros", C, Cualquiera, "05/03/2021", "210305"},
        CasoFecha{"FinDeAnio", C, Cualquiera, "31/12/2021", "211231"},
        CasoFecha{"PrimeroDeFebrero", C, Cualquiera, "1/2/2021", "210201"},
        CasoFecha{"AnioCorto", C, Cualquiera, "5/3/21", "210305"},
        CasoFecha{"AnioCortoEsDeEsteSiglo", C, Cualquiera, "5/3/99", "990305"},
        CasoFecha{"DosMilCinco", C, Cualquiera, "5/3/2005", "050305"},
        CasoFecha{"VeintinueveDeFebreroDelDosMil", C, Cualquiera, "29/02/00", "000229"},
        CasoFecha{"GuionesYPuntos", C, Cualquiera, "05-03-2021", "210305"},
        CasoFecha{"Puntos", C, Cualquiera, "5.3.21", "210305"},
        CasoFecha{"Blancos", C, Cualquiera, "  5/3/2021 ", "210305"},
        CasoFecha{"Bisiesto", C, Cualquiera, "29/02/2024", "240229"},
        CasoFecha{"Vacio", C, Cualquiera, "", std::nullopt},
        CasoFecha{"SoloBlancos", C, Cualquiera, "   ", std::nullopt},
        CasoFecha{"TreintaYUnoDeFebrero", C, Cualquiera, "31/02/2021", std::nullopt},
        CasoFecha{"NoBisiesto", C, Cualquiera, "29/02/2021", std::nullopt},
        CasoFecha{"MesTrece", C, Cualquiera, "1/13/2021", std::nullopt},
        CasoFecha{"SeparadoresMezclados", C, Cualquiera, "5/3-2021", std::nullopt},
        CasoFecha{"AnioDeTresCifras", C, Cualquiera, "5/3/202", std::nullopt},
        CasoFecha{"Texto", C, Cualquiera, "FECHA", std::nullopt},
        CasoFecha{"YaConvertida", C, Cualquiera, "210305", std::nullopt},
        CasoFecha{"SobraAlFinal", C, Cualquiera, "5/3/2021x", std::nullopt},
        // Argentina: day first, with each separator the field takes.
        CasoFecha{"ArgentinaCorta", Es, Ar, "5/3/21", "210305"},
        CasoFecha{"ArgentinaCompleta", Es, Ar, "05/03/2021", "210305"},
        CasoFecha{"ArgentinaGuiones", Es, Ar, "05-03-2021", "210305"},
        CasoFecha{"ArgentinaPuntos", Es, Ar, "05.03.2021", "210305"},
        // United States: month first, whatever the year's width or separator.
        CasoFecha{"EstadosUnidosCorta", En, Us, "05/03/21", "210503"},
        CasoFecha{"EstadosUnidosCompleta", En, Us, "05/03/2021", "210503"},
        CasoFecha{"EstadosUnidosGuiones", En, Us, "3-5-2021", "210305"},
        CasoFecha{"EstadosUnidosTreceEsDia", En, Us, "12/13/2021", "211213"},
        CasoFecha{"EstadosUnidosMesTrece", En, Us, "13/12/2021", std::nullopt},
        // Germany: day first, dots.
        CasoFecha{"AlemaniaPuntos", De, Alemania, "05.03.21", "210305"},
        CasoFecha{"AlemaniaBarras", De, Alemania, "5/3/2021", "210305"},
        // A four-digit year first is year, month, day everywhere.
        CasoFecha{"IsoSinRegion", C, Cualquiera, "2021-03-05", "210305"},
        CasoFecha{"IsoEnArgentina", Es, Ar, "2021-03-05", "210305"},
        CasoFecha{"IsoEnEstadosUnidos", En, Us, "2021-03-05", "210305"},
        CasoFecha{"IsoEnAlemania", De, Alemania, "2021-03-05", "210305"},
        CasoFecha{"IsoDiaInvalido", C, Cualquiera, "2021-02-30", std::nullopt}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor
