/*
 * Checks LeerParametros, which turns a serial setting written as baud,parity,data bits,stop bits
 * into a Parametros, against a table of accepted and refused texts, and checks that
 * TextoDeParametros writes back the text it read. Accepted rows show the parity letter in either
 * case, stop bits of 1, 1.5 or 2 and data bits from 5 to 8; refused rows cover wrong field counts,
 * leading zeros, signs, overflow, parity words and blanks inside a field, while blanks around a
 * field are allowed.
 */
#include <gtest/gtest.h>

#include "platform/interfaces/Parametros.h"

namespace cotelor {
namespace {

struct CasoParametros {
    const char* nombre;
    const char* texto;
    // Empty when the text must be refused; otherwise the exact value expected.
    std::optional<Parametros> esperado;
};

void PrintTo(const CasoParametros& c, std::ostream* os) {
    *os << c.nombre;
}

class LeerParametrosTest : public ::testing::TestWithParam<CasoParametros> {};

TEST_P(LeerParametrosTest, Tabla) {
    // Optionals are compared whole, so a refused text that still yields a value fails just as a
    // wrong field does.
    EXPECT_EQ(LeerParametros(GetParam().texto), GetParam().esperado) << GetParam().texto;
}

using P = Parametros;
using enum Paridad;
using enum BitsParada;

// ParadaConComa refuses 1,5 as stop bits: the comma makes a fifth field, and only a dot writes one
// and a half.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeerParametrosTest,
    ::testing::Values(
        CasoParametros{"PorDefecto", "9600,n,8,1", P{9600, Ninguna, 8, Uno}},
        CasoParametros{"ParidadMayuscula", "9600,N,8,1", P{9600, Ninguna, 8, Uno}},
        CasoParametros{"Par", "1200,e,7,2", P{1200, Par, 7, Dos}},
        CasoParametros{"Impar", "19200,O,8,1", P{19200, Impar, 8, Uno}},
        CasoParametros{"Marca", "4800,m,7,1", P{4800, Marca, 7, Uno}},
        CasoParametros{"Espacio", "2400,S,8,2", P{2400, Espacio, 8, Dos}},
        CasoParametros{"UnoYMedio", "110,n,5,1.5", P{110, Ninguna, 5, UnoYMedio}},
        CasoParametros{"Maxima", "115200,n,8,1", P{115200, Ninguna, 8, Uno}},
        CasoParametros{"Clasica14400", "14400,n,8,1", P{14400, Ninguna, 8, Uno}},
        CasoParametros{"Vacio", "", std::nullopt},
        CasoParametros{"TresCampos", "9600,n,8", std::nullopt},
        CasoParametros{"CincoCampos", "9600,n,8,1,x", std::nullopt},
        CasoParametros{"ComaFinal", "9600,n,8,1,", std::nullopt},
        CasoParametros{"BaudioNoEstandar", "9601,n,8,1", std::nullopt},
        CasoParametros{"BaudioCero", "0,n,8,1", std::nullopt},
        CasoParametros{"BaudioConCeroDelante", "09600,n,8,1", std::nullopt},
        CasoParametros{"BaudioNegativo", "-9600,n,8,1", std::nullopt},
        CasoParametros{"BaudioEnorme", "99999999999999999999,n,8,1", std::nullopt},
        // 2^32 + 9600: wrapped into an int it would read as 9600
        CasoParametros{"BaudioDesbordado", "4294976896,n,8,1", std::nullopt},
        CasoParametros{"ParidadDesconocida", "9600,x,8,1", std::nullopt},
        CasoParametros{"ParidadPalabra", "9600,none,8,1", std::nullopt},
        CasoParametros{"ParidadVacia", "9600,,8,1", std::nullopt},
        CasoParametros{"CuatroBits", "9600,n,4,1", std::nullopt},
        CasoParametros{"NueveBits", "9600,n,9,1", std::nullopt},
        CasoParametros{"ParadaTres", "9600,n,8,3", std::nullopt},
        CasoParametros{"ParadaConComa", "9600,n,8,1,5", std::nullopt},
        CasoParametros{"ParadaCero", "9600,n,8,0", std::nullopt},
        CasoParametros{"BlancoDelante", " 9600,n,8,1", P{9600, Ninguna, 8, Uno}},
        CasoParametros{"BlancosTrasLasComas", "9600, n, 8, 1", P{9600, Ninguna, 8, Uno}},
        CasoParametros{"BlancosAlrededor", "1200 ,\te , 7 , 2 ", P{1200, Par, 7, Dos}},
        CasoParametros{"BlancoFinal", "9600,n,8,1 ", P{9600, Ninguna, 8, Uno}},
        CasoParametros{"BlancoDentroDelBaudio", "96 00,n,8,1", std::nullopt},
        CasoParametros{"BlancoDentroDeLaParada", "9600,n,8,1 .5", std::nullopt},
        CasoParametros{"CampoDeBlancos", "9600, ,8,1", std::nullopt},
        CasoParametros{"PuntoYComa", "9600;n;8;1", std::nullopt}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Each text is in the form TextoDeParametros writes, lower-case parity and no blanks: "9600,N,8,1"
// reads to the same value as "9600,n,8,1", so both cannot come back byte for byte.
TEST(TextoDeParametros, SeLeeDeVueltaIgual) {
    for (const char* texto :
         {"9600,n,8,1", "110,e,5,1.5", "115200,o,7,2", "300,m,6,1", "600,s,8,2"}) {
        const std::optional<Parametros> leidos = LeerParametros(texto);
        ASSERT_TRUE(leidos) << texto;
        EXPECT_EQ(TextoDeParametros(*leidos), texto);
    }
}

}  // namespace
}  // namespace cotelor
