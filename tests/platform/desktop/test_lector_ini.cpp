/*
 * Checks the INI reader against a table of file contents and against the order of folders it
 * searches. Each case writes cn000pr.ini into up to two temporary folders, builds a LectorIni over
 * both in that order, and reads key Styles of section CAJA2Styles with "def" as the default. A
 * last test checks the folder list built from the system, program and user locations.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "platform/desktop/LectorIni.h"

namespace cotelor {
namespace {

struct CasoIni {
    const char* nombre;
    QByteArray primera;  // cn000pr.ini in the first folder (empty: none)
    QByteArray segunda;  // ... in the second folder
    const char* esperado;
};

void PrintTo(const CasoIni& c, std::ostream* os) {
    *os << c.nombre;
}

// ASSERT_TRUE in a void helper returns only from the helper; the failure is still recorded on the
// calling test.
void Escribir(const QString& ruta, const QByteArray& contenido) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

class LectorIniTest : public ::testing::TestWithParam<CasoIni> {};

TEST_P(LectorIniTest, Tabla) {
    const CasoIni& c = GetParam();
    QTemporaryDir a, b;
    if (!c.primera.isEmpty()) Escribir(a.filePath("cn000pr.ini"), c.primera);
    if (!c.segunda.isEmpty()) Escribir(b.filePath("cn000pr.ini"), c.segunda);
    // Folders are searched in list order: in LaCarpetaDelProgramaGana the first holds 2 and the
    // second 4, and 2 is read.
    LectorIni lector({a.path(), b.path()});
    EXPECT_EQ(lector.LeerIni("cn000pr.ini", "CAJA2Styles", "Styles", QStringLiteral("def")),
              c.esperado);
}

const QByteArray kNada;

// The Latin1 row writes the single byte 0xF1 and expects it back as the UTF-8 ñ, so a file that is
// not valid UTF-8 is read as Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Casos, LectorIniTest,
    ::testing::Values(
        CasoIni{"Simple", "[CAJA2Styles]\nStyles=3\n", kNada, "3"},
        CasoIni{"MayusculasYMinusculas", "[caja2styles]\nSTYLES=4\n", kNada, "4"},
        CasoIni{"BlancosAlrededor", "  [ CAJA2Styles ]  \r\n  Styles =  2  \r\n", kNada, "2"},
        CasoIni{"Comentarios", "; [CAJA2Styles]\n[CAJA2Styles]\n;Styles=9\nStyles=2\n", kNada, "2"},
        CasoIni{"PuntoYComaDentroDelValorEsValor", "[CAJA2Styles]\nStyles=2 ; dos\n", kNada,
                "2 ; dos"},
        CasoIni{"Comillas", "[CAJA2Styles]\nStyles=\"3\"\n", kNada, "3"},
        CasoIni{"ValorVacio", "[CAJA2Styles]\nStyles=\n", kNada, ""},
        CasoIni{"LaPrimeraClaveGana", "[CAJA2Styles]\nStyles=1\nStyles=2\n", kNada, "1"},
        CasoIni{"ClaveDeOtraSeccion", "[OTRAStyles]\nStyles=4\n[CAJA2Styles]\nX=1\n", kNada, "def"},
        CasoIni{"SinSeccion", "Styles=4\n", kNada, "def"},
        CasoIni{"LineaSinIgual", "[CAJA2Styles]\nStyles\nStyles=3\n", kNada, "3"},
        CasoIni{"Latin1", "[CAJA2Styles]\nStyles=a\xf1o\n", kNada, "a\xc3\xb1o"},
        CasoIni{"SoloEnLaCarpetaDelUsuario", kNada, "[CAJA2Styles]\nStyles=4\n", "4"},
        CasoIni{"LaCarpetaDelProgramaGana", "[CAJA2Styles]\nStyles=2\n",
                "[CAJA2Styles]\nStyles=4\n", "2"},
        CasoIni{"NingunArchivo", kNada, kNada, "def"}),
    [](const auto& p) { return std::string(p.param.nombre); });

// The machine's folder first: the system's when the build names one (the
// package's /etc/cotelor), else the program's; then the user's own.
TEST(LectorIni, CarpetasDeConfiguracion) {
    const QString usuario =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/cotelor";
    EXPECT_EQ(CarpetasDeConfiguracion("/etc/cotelor", "/usr/libexec/cotelor"),
              (QStringList{"/etc/cotelor", usuario}));
    // An empty system folder stands for a build that names none, so the program's own folder takes
    // first place.
    EXPECT_EQ(CarpetasDeConfiguracion("", "/opt/cotelor"), (QStringList{"/opt/cotelor", usuario}));
    // The default list is the same rule fed with the built-in system folder and the folder of the
    // running executable.
    EXPECT_EQ(LectorIni::CarpetasPorDefecto(),
              CarpetasDeConfiguracion(CarpetaDelSistema(), QCoreApplication::applicationDirPath()));
}

}  // namespace
}  // namespace cotelor
