// The link through the real ser2net (raw TCP on 127.0.0.1) to the simulated
// printer on a pseudo-terminal: the same outcomes as on the serial line.
#include <gtest/gtest.h>

#include "fiscal/commands/pfComandos.h"
#include "platform/network/PuertoTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "simulator/SimuladorImpresora.h"
#include "support/EnlacePty.h"
#include "support/PeerTcp.h"

namespace cotelor::prueba {
namespace {

using sim::Escenario;

// Members are built in the order they are declared: `formulario` takes `puerto`, and `fiscal`
// takes `formulario` and `plataforma`. Reordering these fields would hand them unbuilt objects.
class EnlaceTcp {
  public:
    explicit EnlaceTcp(const std::string& direccion) : puerto(*LeerDireccionTcp(direccion)) {}
    PuertoTcp puerto;
    PlataformaGrabadora plataforma;
    Formulario formulario{puerto};
    EnlaceFiscal fiscal{formulario, plataforma};
};

struct CasoSer2net {
    const char* nombre;
    Escenario escenario;
    const char* fiscal;
    bool ok;
};

void PrintTo(const CasoSer2net& c, std::ostream* os) {
    *os << c.nombre;
}

class Ser2netTest : public ::testing::TestWithParam<CasoSer2net> {};

TEST_P(Ser2netTest, DosPedidosSeguidos) {
    const CasoSer2net& c = GetParam();
    // An empty program path means ser2net was not found, so the case is skipped rather than
    // failed.
    if (Ser2net::Programa().isEmpty())
        GTEST_SKIP() << "ser2net no está instalado: scripts/dependencias.sh lo instala";
    sim::Opciones opciones;
    opciones.escenario = c.escenario;
    opciones.estadoFiscal = c.fiscal;
    opciones.segundosOcupado = 1.0;
    sim::SimuladorEnHilo impresora(opciones);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    Ser2net servidor(dispositivo);
    ASSERT_TRUE(servidor.Iniciar()) << servidor.Error();

    EnlaceTcp enlace(servidor.Direccion());
    // Two requests, each reconnecting first as the window does.
    for (int pedido = 1; pedido <= 2; ++pedido) {
        enlace.plataforma.cajas.clear();
        const Apertura a = AbrirPuerto(enlace.puerto, kAjustes);
        ASSERT_TRUE(enlace.puerto.PortOpen()) << a.texto;
        EXPECT_EQ(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito(), c.ok)
            << "pedido " << pedido;
        EXPECT_EQ(enlace.fiscal.Respuesta()[1], "0600");
        // In the "ErrorFiscal" row the status "8000" makes Exito() false, yet no box may be shown
        // and the printer field still reads "0600".
        EXPECT_EQ(enlace.fiscal.Respuesta()[2], c.fiscal);
        EXPECT_TRUE(enlace.plataforma.cajas.empty());
        // Tramas() is cumulative across both requests, so the first pass expects 1 and the second
        // 2: exactly one frame per request.
        EXPECT_EQ(impresora.Tramas(), pedido);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Ser2netTest,
    ::testing::Values(CasoSer2net{"Normal", Escenario::Normal, "0600", true},
                      CasoSer2net{"ErrorFiscal", Escenario::Normal, "8000", false},
                      CasoSer2net{"Ocupado", Escenario::Ocupado, "0600", true}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor::prueba
