/*
 * Checks two parts of the platform layer. AbrirPuertoConAjustes is driven against PuertoAnotador,
 * which records each call and can throw on a chosen one, so each row shows which steps still run
 * after another throws. PlataformaQt reads its clock scale from COTELOR_ESCALA_RELOJ when it is
 * built and shrinks the waits it hands the port by that scale. A non-numeric value leaves the
 * scale at 1, where Reloj follows real time and Rnd stays in [0, 1).
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <thread>

#include "AbrirPuerto.h"
#include "PlataformaQt.h"

namespace cotelor {
namespace {

// Records each operation; `falla` names the one that throws.
class PuertoAnotador : public PuertoSerie {
  public:
    explicit PuertoAnotador(bool abierto, std::string falla = {})
        : abierto_(abierto), falla_(std::move(falla)) {}
    bool Settings(const std::string& texto) override { return Anotar("Settings " + texto); }
    // PortOpen is never recorded; it can only throw.
    bool PortOpen() const override {
        if (falla_ == "PortOpen") throw std::runtime_error("PortOpen");
        return abierto_;
    }
    bool SetPortOpen(bool abrir) override {
        Anotar(abrir ? "Abrir" : "Cerrar");
        abierto_ = abrir;
        return true;
    }
    int InBufferCount() override { return 0; }
    std::string Input() override { return {}; }
    bool Output(const std::string&) override { return false; }
    void EsperarEntrada(std::chrono::microseconds limite) override { esperas.push_back(limite); }

    std::vector<std::string> operaciones;
    std::vector<std::chrono::microseconds> esperas;

  private:
    // The failed step is recorded before it throws, so the expected lists include it. rfind at 0
    // is a prefix test, so "Settings" matches "Settings 9600,n,8,1", and an empty falla_ never
    // throws.
    bool Anotar(const std::string& op) {
        operaciones.push_back(op);
        if (op.rfind(falla_, 0) == 0 && !falla_.empty()) throw std::runtime_error(op);
        return true;
    }
    bool abierto_;
    std::string falla_;
};

class Servicios : public PlataformaQt {
    void MsgBox(const std::string&, const std::string&, Icono) override {}
};

struct CasoApertura {
    const char* nombre;
    bool abierto;
    const char* falla;
    std::vector<std::string> esperado;
};

class AbrirPuertoTest : public ::testing::TestWithParam<CasoApertura> {};

// No step's exception may escape. With PortOpen throwing, the close is skipped, but the open is
// still tried.
TEST_P(AbrirPuertoTest, CadaPasoSeIntentaAunqueOtroFalle) {
    PuertoAnotador puerto(GetParam().abierto, GetParam().falla);
    EXPECT_NO_THROW(AbrirPuertoConAjustes(puerto, "9600,n,8,1"));
    EXPECT_EQ(puerto.operaciones, GetParam().esperado);
}

// Settings always comes first and Abrir always last, even after Settings or Cerrar threw; Cerrar
// appears only when the port reports open.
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

TEST(PlataformaQt, LaEscalaAceleraElRelojYAcortaLaEspera) {
    // Read when Servicios is built, so the variable can be unset at once and the scale stays 100.
    qputenv("COTELOR_ESCALA_RELOJ", QByteArray("100"));
    Servicios rapida;
    qunsetenv("COTELOR_ESCALA_RELOJ");
    EXPECT_EQ(rapida.Escala(), 100.0);
    PuertoAnotador puerto(false);
    // 1.0 / 100 = 0.01 s = 10000 µs, plus one gives 10001. Below, 0.101 µs rounds up to 1, plus
    // one gives 2.
    rapida.EsperarEntrada(puerto, 1.0);
    rapida.EsperarEntrada(puerto, 0.0000101);  // 0.101 µs real: rounded up, plus one
    // A zero wait never reaches the port: three calls leave two entries.
    rapida.EsperarEntrada(puerto, 0.0);
    EXPECT_EQ(puerto.esperas, (std::vector<std::chrono::microseconds>{
                                  std::chrono::microseconds(10001), std::chrono::microseconds(2)}));
}

TEST(PlataformaQt, SinEscalaElRelojEsElReal) {
    // A value that is not a number leaves the scale at 1.
    qputenv("COTELOR_ESCALA_RELOJ", QByteArray("basura"));
    Servicios normal;
    qunsetenv("COTELOR_ESCALA_RELOJ");
    EXPECT_EQ(normal.Escala(), 1.0);
    const double antes = normal.Reloj();
    QElapsedTimer t;
    t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // After 20 ms of sleep, Reloj must have advanced by the real elapsed time, to within 10 ms.
    EXPECT_NEAR(normal.Reloj() - antes, static_cast<double>(t.nsecsElapsed()) * 1e-9, 0.01);
    const double r = normal.Rnd();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

}  // namespace
}  // namespace cotelor
