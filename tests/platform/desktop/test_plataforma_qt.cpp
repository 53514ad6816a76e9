/*
 * Checks the clock scale of PlataformaQt: with a scale the clock runs faster and input waits
 * shrink by that factor, a scale that is not a positive finite number falls back to 1, and without
 * one the clock follows real time and Rnd stays in [0, 1).
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/desktop/PlataformaQt.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

// MsgBox is overridden with an empty body so no window is shown while the tests run.
class Servicios : public PlataformaQt {
  public:
    using PlataformaQt::PlataformaQt;
    void MsgBox(const std::string&, const std::string&, Icono) override {}
};

TEST(PlataformaQt, LaEscalaAceleraElRelojYAcortaLaEspera) {
    Servicios rapida(100);
    EXPECT_EQ(rapida.Escala(), 100.0);
    PuertoAnotador puerto(false);
    rapida.EsperarEntrada(puerto, Segundos(1.0));
    rapida.EsperarEntrada(puerto, Segundos(0.0000101));  // 0.101 µs real: rounded up, plus one
    rapida.EsperarEntrada(puerto, Segundos(0.0));
    // 1 s at scale 100 is 10000 µs, plus one gives 10001; 0.0000101 s is 0.101 µs, rounded up to
    // 1, plus one gives 2; the zero wait records nothing.
    EXPECT_EQ(puerto.esperas, (std::vector<Segundos>{Segundos(10001 * 1e-6), Segundos(2 * 1e-6)}));
}

TEST(PlataformaQt, UnaEscalaQueNoEsPositivaDejaElRelojReal) {
    for (const double escala : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Servicios(escala).Escala(), 1.0) << escala;
}

TEST(PlataformaQt, SinEscalaElRelojEsElReal) {
    Servicios normal;
    EXPECT_EQ(normal.Escala(), 1.0);
    const Instante antes = normal.Reloj();
    QElapsedTimer t;
    t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NEAR((normal.Reloj() - antes).count(), static_cast<double>(t.nsecsElapsed()) * 1e-9,
                0.01);
    const double r = normal.Rnd();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

}  // namespace
}  // namespace cotelor::prueba
