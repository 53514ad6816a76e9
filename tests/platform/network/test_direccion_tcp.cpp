#include <gtest/gtest.h>

#include "platform/network/DireccionTcp.h"

namespace cotelor {
namespace {

// One table row: `esperada` empty means the text must be refused, and only then is `enElError`
// searched for in the message.
struct CasoDireccion {
    const char* nombre;
    const char* texto;
    std::optional<DireccionTcp> esperada;
    const char* enElError;  // part of the message when refused
};

// Prints only the case name, so a failing run names the row instead of dumping its fields.
void PrintTo(const CasoDireccion& c, std::ostream* os) {
    *os << c.nombre;
}

class Direccion : public ::testing::TestWithParam<CasoDireccion> {};

TEST_P(Direccion, SeLeeOSeRechazaDiciendoPorQue) {
    const CasoDireccion& c = GetParam();
    std::string error;
    const std::optional<DireccionTcp> leida = LeerDireccionTcp(c.texto, &error);
    EXPECT_EQ(leida, c.esperada);
    if (c.esperada) {
        EXPECT_TRUE(error.empty()) << error;
        // Round trip: for the bracketed IPv6 rows, Texto() has to write text the parser takes back
        // to the same host, zone included. For example, the escaped "%25eth0" is read as
        // "fe80::1%eth0".
        EXPECT_EQ(LeerDireccionTcp(leida->Texto()), leida) << leida->Texto();
    } else {
        EXPECT_NE(error.find(c.enElError), std::string::npos) << error;
        // A message of its own, shown as it stands: it starts with a capital.
        EXPECT_EQ(error.rfind("Dirección de red inválida", 0), 0u) << error;
        // The refusal must quote the text exactly as given, so the user sees what was rejected.
        EXPECT_NE(error.find(c.texto), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Direccion,
    ::testing::Values(
        CasoDireccion{"Ipv4", "tcp://127.0.0.1:4001", DireccionTcp{"127.0.0.1", 4001}, ""},
        CasoDireccion{"Nombre", "tcp://impresora.local:2000", DireccionTcp{"impresora.local", 2000},
                      ""},
        CasoDireccion{"EsquemaEnMayusculas", "TCP://caja2:7000", DireccionTcp{"caja2", 7000}, ""},
        CasoDireccion{"Ipv6", "tcp://[::1]:4001", DireccionTcp{"::1", 4001}, ""},
        // A link-local address with its interface, as the system writes it.
        CasoDireccion{"Ipv6ConZona", "tcp://[fe80::1%eth0]:4001",
                      DireccionTcp{"fe80::1%eth0", 4001}, ""},
        CasoDireccion{"Ipv6ConZonaEscapada", "tcp://[fe80::1%25eth0]:4001",
                      DireccionTcp{"fe80::1%eth0", 4001}, ""},
        CasoDireccion{"BarraFinal", "tcp://127.0.0.1:4001/", DireccionTcp{"127.0.0.1", 4001}, ""},
        CasoDireccion{"SinPuerto", "tcp://127.0.0.1", std::nullopt, "falta el puerto"},
        CasoDireccion{"PuertoVacio", "tcp://127.0.0.1:", std::nullopt, "falta el puerto"},
        // Written, so not missing: a number no port has.
        CasoDireccion{"PuertoCero", "tcp://127.0.0.1:0", std::nullopt,
                      "el número de puerto 0 no es válido"},
        CasoDireccion{"PuertoDemasiadoGrande", "tcp://127.0.0.1:65536", std::nullopt,
                      "no se puede leer"},
        CasoDireccion{"PuertoNoNumerico", "tcp://127.0.0.1:abc", std::nullopt, "no se puede leer"},
        CasoDireccion{"SinEquipo", "tcp://:4001", std::nullopt, "falta el equipo"},
        CasoDireccion{"ConRuta", "tcp://127.0.0.1:4001/ttyS0", std::nullopt, "nada más"},
        CasoDireccion{"ConUsuario", "tcp://yo@127.0.0.1:4001", std::nullopt, "nada más"},
        CasoDireccion{"OtroEsquema", "telnet://127.0.0.1:4001", std::nullopt, "tcp://"}),
    [](const auto& p) { return std::string(p.param.nombre); });

TEST(Direccion, SoloTcpEsDeRed) {
    EXPECT_TRUE(EsDireccionTcp("tcp://x:1"));
    EXPECT_TRUE(EsDireccionTcp("Tcp://mal"));
    EXPECT_FALSE(EsDireccionTcp("/dev/ttyUSB0"));
    EXPECT_FALSE(EsDireccionTcp("COM1"));
    EXPECT_FALSE(EsDireccionTcp("/dev/serial/by-id/usb-tcp://"));
}

}  // namespace
}  // namespace cotelor
