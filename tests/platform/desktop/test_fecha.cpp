#include <gtest/gtest.h>

#include "platform/desktop/FechaRegional.h"

namespace cotelor {
namespace {

struct CasoFecha {
    const char* nombre;
    QLocale::Language idioma;
    QLocale::Territory territorio;
    const char* texto;
    std::optional<std::string> esperado;
    bool anioFueraDeRango = false;  // refused for its year, not for its form
};

void PrintTo(const CasoFecha& c, std::ostream* os) {
    *os << c.nombre;
}

class FechaTest : public ::testing::TestWithParam<CasoFecha> {};

TEST_P(FechaTest, Tabla) {
    const CasoFecha& c = GetParam();
    const QLocale locale = c.idioma == QLocale::C ? QLocale::c() : QLocale(c.idioma, c.territorio);
    const FechaLeida leida = LeerFecha(QString::fromUtf8(c.texto), locale);
    EXPECT_EQ(leida.aammdd, c.esperado.value_or("")) << c.texto;
    const ProblemaFecha problema = c.esperado           ? ProblemaFecha::Ninguno
                                   : c.anioFueraDeRango ? ProblemaFecha::AnioFueraDeRango
                                                        : ProblemaFecha::NoEsFecha;
    EXPECT_EQ(leida.problema, problema) << c.texto;
}

constexpr auto C = QLocale::C;
constexpr auto Es = QLocale::Spanish;
constexpr auto En = QLocale::English;
constexpr auto De = QLocale::German;
constexpr auto Ar = QLocale::Argentina;
constexpr auto Us = QLocale::UnitedStates;
constexpr auto Alemania = QLocale::Germany;
constexpr auto Sv = QLocale::Swedish;
constexpr auto Ja = QLocale::Japanese;
constexpr auto Suecia = QLocale::Sweden;
constexpr auto Japon = QLocale::Japan;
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
        CasoFecha{"IsoDiaInvalido", C, Cualquiera, "2021-02-30", std::nullopt},
        // Year first in the locale's own order: a two-digit first group is the year.
        CasoFecha{"SueciaAnioPrimero", Sv, Suecia, "05/03/21", "050321"},
        CasoFecha{"SueciaIso", Sv, Suecia, "2021-03-05", "210305"},
        CasoFecha{"JaponAnioPrimero", Ja, Japon, "05/03/21", "050321"},
        CasoFecha{"JaponConAnioLargoAlFinal", Ja, Japon, "05/03/2021", std::nullopt},
        // The printer keeps two digits of the year: a year it would read as
        // another is refused, never cut.
        CasoFecha{"DosMilDoscientosUno", C, Cualquiera, "01/03/2201", std::nullopt, true},
        CasoFecha{"MilNovecientosNoventaYNueve", Es, Ar, "31/12/1999", std::nullopt, true},
        CasoFecha{"IsoDosMilCien", C, Cualquiera, "2100-02-01", std::nullopt, true},
        CasoFecha{"UltimoAnio", C, Cualquiera, "31/12/2099", "991231"}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor

namespace cotelor {
namespace {

TEST(FormaDeFecha, EnElOrdenDelUsuarioConUnEjemploQueSeLeeIgual) {
    const std::pair<QLocale, const char*> tabla[] = {
        {QLocale::c(), "dd/mm/aaaa"},
        {QLocale(QLocale::Spanish, QLocale::Argentina), "dd/mm/aaaa"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "mm/dd/aaaa"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "aaaa-mm-dd"}};
    for (const auto& [locale, forma] : tabla) {
        const QString texto = FormaDeFecha(locale);
        EXPECT_TRUE(texto.startsWith(QLatin1String(forma))) << texto.toStdString();
        // The example given is read back, in that locale, as the last day of 2024.
        const QString ejemplo = texto.section(QStringLiteral("ejemplo "), 1).chopped(1);
        EXPECT_EQ(LeerFecha(ejemplo, locale).aammdd, "241231") << texto.toStdString();
    }
    EXPECT_EQ(FechaEnPalabras(QDate(2021, 3, 5)), "5 de marzo de 2021");
}

}  // namespace
}  // namespace cotelor

namespace cotelor {
namespace {

// One text per reason, the same in the window and on the command line: the
// front end names the field before it and says that nothing was sent.
TEST(MotivoFecha, UnTextoPorMotivo) {
    const QLocale c = QLocale::c();
    const struct {
        const char* texto;
        const char* motivo;
    } tabla[] = {
        {"05/03/2021", ""},
        {"", "está vacío. Escriba la fecha como dd/mm/aaaa (por ejemplo 31/12/2024)"},
        {"  ", "está vacío. Escriba la fecha como dd/mm/aaaa (por ejemplo 31/12/2024)"},
        {"31/02/2021",
         "no tiene una fecha válida (\"31/02/2021\"). Escriba la fecha como dd/mm/aaaa (por "
         "ejemplo 31/12/2024)"},
        {"01/03/2201",
         "tiene un año fuera de 2000 a 2099 (\"01/03/2201\"): la impresora guarda sólo dos "
         "cifras del año y lo leería como otro"},
    };
    for (const auto& fila : tabla) {
        const QString texto = QString::fromUtf8(fila.texto);
        EXPECT_EQ(MotivoFecha(LeerFecha(texto, c), texto, c).toStdString(), fila.motivo)
            << fila.texto;
    }
    // The year's own reason, as a --mes of another century gives it.
    EXPECT_EQ(MotivoAnio(QStringLiteral("2100-02")).toStdString(),
              "tiene un año fuera de 2000 a 2099 (\"2100-02\"): la impresora guarda sólo dos "
              "cifras del año y lo leería como otro");
    EXPECT_TRUE(AnioEnRango(2000) && AnioEnRango(2099));
    EXPECT_FALSE(AnioEnRango(1999) || AnioEnRango(2100));
}

}  // namespace
}  // namespace cotelor
