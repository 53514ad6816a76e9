// A Windows port's name is no path: whatever the rules for device paths say,
// it is kept as the user typed it, from the check to the saved choice.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"

namespace cotelor {
namespace {

class NombreWindows : public ::testing::TestWithParam<const char*> {};

TEST_P(NombreWindows, SeQuedaComoSeEscribio) {
    const std::string nombre = GetParam();
    const LecturaDireccion leidaDada = LeerDireccion(nombre);
    ASSERT_TRUE(leidaDada) << leidaDada.error;
    EXPECT_EQ(leidaDada.error, "");
    EXPECT_EQ(leidaDada->Texto(), nombre);
    EXPECT_EQ(leidaDada.nombre, nombre);
    EXPECT_FALSE(leidaDada->EsRed());
    EXPECT_EQ(ExaminarPuerto(*leidaDada).ruta.toStdString(), nombre);
    EXPECT_TRUE(EleccionPuerto::Rechazo(nombre).isEmpty());

    const PuertoElegido dado = ElegirPuerto(*leidaDada, EleccionPuerto({}, "CAJA2"));
    EXPECT_EQ(dado.direccion, nombre);
    ASSERT_TRUE(dado.valor);
    EXPECT_EQ(dado.valor->Texto(), nombre);
    EXPECT_EQ(dado.origen, OrigenPuerto::Opcion);

    QTemporaryDir maquina;
    ASSERT_TRUE(maquina.isValid());
    const EleccionPuerto eleccion({maquina.path()}, "CAJA2");
    const EleccionPuerto::Resultado guardado = eleccion.Guardar(nombre);
    ASSERT_TRUE(guardado.guardado) << guardado.error.toStdString();
    const EleccionLeida leida = eleccion.Leer();
    EXPECT_EQ(leida.estado, EleccionLeida::Estado::Valida) << leida.problema.toStdString();
    EXPECT_EQ(leida.direccion, nombre);
    ASSERT_TRUE(leida.valor);
    EXPECT_EQ(leida.valor->Texto(), nombre);
}

INSTANTIATE_TEST_SUITE_P(Puertos, NombreWindows,
                         ::testing::Values("COM1", "COM10", R"(\\.\COM10)", "com3"));

// Without a serial backend a COM port says so, and that a network address is
// what this build can use.
TEST(NombreWindows, SinPuertosSerieLoDice) {
    if (COTELOR_PUERTO_SERIE) GTEST_SKIP() << "esta compilación tiene puertos serie";
    const std::unique_ptr<PuertoSerie> puerto = CrearPuerto(*LeerDireccion("COM1"));
    const Apertura a = AbrirPuerto(*puerto, "9600,n,8,1");
    EXPECT_FALSE(a.abierto);
    EXPECT_NE(a.texto.find("sin puertos serie"), std::string::npos) << a.texto;
    EXPECT_NE(a.texto.find("tcp://"), std::string::npos) << a.texto;
}

}  // namespace
}  // namespace cotelor
