#include <gtest/gtest.h>

#include "platform/ports/AbrirPuerto.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

struct CasoApertura {
    const char* nombre;
    bool abierto;
    const char* falla;
    std::vector<std::string> esperado;
};

class AbrirPuertoTest : public ::testing::TestWithParam<CasoApertura> {};

TEST_P(AbrirPuertoTest, CadaPasoSeIntentaAunqueOtroFalle) {
    PuertoAnotador puerto(GetParam().abierto, GetParam().falla);
    EXPECT_NO_THROW(AbrirPuertoConAjustes(puerto, "9600,n,8,1"));
    EXPECT_EQ(puerto.operaciones, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AbrirPuertoTest,
    ::testing::Values(
        CasoApertura{"Cerrado", false, "", {"Settings 9600,n,8,1", "Abrir"}},
        CasoApertura{"Abierto", true, "", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}},
        CasoApertura{"AjustesFallan", true, "Settings", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}},
        CasoApertura{"EstadoIlegible", true, "PortOpen", {"Settings 9600,n,8,1", "Abrir"}},
        CasoApertura{"CierreFalla", true, "Cerrar", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}},
        CasoApertura{"AperturaFalla", false, "Abrir", {"Settings 9600,n,8,1", "Abrir"}}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor::prueba
