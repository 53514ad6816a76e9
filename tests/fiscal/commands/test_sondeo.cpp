// The connection check on the fake port and clock: one status request, and the
// verdict each kind of line gives, within its wait.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal/commands/pfSondeo.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

const std::string kDc2(1, DC2);

struct Caso {
    const char* nombre;
    // What comes back for the frame `t`: bursts at seconds after it went out.
    std::function<std::vector<std::pair<double, std::string>>(const std::string& t)> linea;
    VeredictoSondeo veredicto;
    double hastaSegundos;  // the verdict is given by then (clock seconds after sending)
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

class Sondeo : public ::testing::TestWithParam<Caso> {};

TEST_P(Sondeo, UnaTramaYSuVeredicto) {
    const Caso& c = GetParam();
    Banco b;
    const double inicio = b.plataforma.reloj;
    b.puerto.alEscribir = [&](const std::string& t) {
        for (const auto& [segundos, bytes] : c.linea(t))
            b.puerto.Programar(inicio + segundos, bytes);
    };
    const ResultadoSondeo r = PFSondeaEstado(b.enlace);
    EXPECT_EQ(r.veredicto, c.veredicto) << ClaveVeredicto(r.veredicto);
    // Only the status request went out: 0x2A, no data field.
    ASSERT_EQ(b.puerto.tramas.size(), 1u);
    EXPECT_EQ(b.puerto.tramas[0].substr(2, 2), std::string("\x2A\x03", 2));
    EXPECT_LE(b.plataforma.reloj - inicio, c.hastaSegundos + 1e-9);
    EXPECT_TRUE(b.plataforma.cajas.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Sondeo,
    ::testing::Values(
        Caso{"Responde",
             [](const std::string& trama) {
                 return std::vector{std::pair{0.2, Trama(CuerpoRespuesta(trama))}};
             },
             VeredictoSondeo::Responde, 0.2},
        // Busy for a while, then the answer: each DC2 stretches the wait.
        Caso{"OcupadaYDespuesResponde",
             [](const std::string& trama) {
                 return std::vector{std::pair{1.0, kDc2}, std::pair{2.5, kDc2},
                                    std::pair{3.5, kDc2},
                                    std::pair{4.5, Trama(CuerpoRespuesta(trama))}};
             },
             VeredictoSondeo::Responde, 4.5},
        Caso{"Silencio",
             [](const std::string&) { return std::vector<std::pair<double, std::string>>{}; },
             VeredictoSondeo::Silencio, 3.1},
        Caso{"SoloOcupada",
             [](const std::string&) {
                 return std::vector{std::pair{0.5, kDc2}, std::pair{1.5, kDc2}};
             },
             VeredictoSondeo::Ocupada, 5.1},
        Caso{"Nak",
             [](const std::string&) {
                 return std::vector{std::pair{0.1, std::string(1, NAK)}};
             },
             VeredictoSondeo::Rechazo, 0.1},
        Caso{"Eco",
             [](const std::string& trama) {
                 return std::vector{std::pair{0.0, trama}};
             },
             VeredictoSondeo::Eco, 3.1},
        // A half-duplex adapter: our own frame, then the printer's answer.
        Caso{"EcoYDespuesLaRespuesta",
             [](const std::string& trama) {
                 return std::vector{std::pair{0.0, trama},
                                    std::pair{0.3, Trama(CuerpoRespuesta(trama))}};
             },
             VeredictoSondeo::Responde, 0.3},
        // Another speed: bytes that never form a frame.
        Caso{"Ilegible",
             [](const std::string&) {
                 return std::vector{std::pair{0.1, std::string("\xF0\x0F\xE1\x80\x7F", 5)}};
             },
             VeredictoSondeo::Ilegible, 3.1},
        Caso{"SumaMal",
             [](const std::string& trama) {
                 std::string r = Trama(CuerpoRespuesta(trama));
                 r.back() = r.back() == '0' ? '1' : '0';
                 return std::vector{std::pair{0.1, r}};
             },
             VeredictoSondeo::Ilegible, 3.1},
        // Noise first, then a good answer: the answer counts.
        Caso{"BasuraYDespuesLaRespuesta",
             [](const std::string& trama) {
                 return std::vector{std::pair{0.1, std::string("\x00\xFF", 2)},
                                    std::pair{0.2, Trama(CuerpoRespuesta(trama))}};
             },
             VeredictoSondeo::Responde, 0.2}),
    [](const auto& p) { return std::string(p.param.nombre); });

TEST(Sondeo, LosEstadosSeJuzganComoEnUnPedido) {
    for (const auto& [fiscal, correcto] : {std::pair{"0600", true}, std::pair{"8000", false}}) {
        Banco b;
        b.puerto.alEscribir = [&](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj, Trama(CuerpoRespuesta(t, "C080", fiscal)));
        };
        const ResultadoSondeo r = PFSondeaEstado(b.enlace);
        ASSERT_EQ(r.veredicto, VeredictoSondeo::Responde);
        EXPECT_EQ(r.estadoImpresora, "C080");
        EXPECT_EQ(r.estadoFiscal, fiscal);
        EXPECT_EQ(r.estadoCorrecto, correcto);
        EXPECT_NE(TextoVeredicto(r).find(fiscal), std::string::npos);
    }
}

// The front end opened the port (AbrirPuerto) and it did not open: the verdict
// says so in the open's own Spanish words.
TEST(Sondeo, UnPuertoQueNoAbreEsSuVeredictoConSuMotivo) {
    const ResultadoSondeo r = SondeoSinApertura(
        {FalloApertura::EnUso, PoseedorPuerto{4321, "ser2net"}, "en uso por el proceso 4321",
         "Permission error while locking the device"});
    EXPECT_EQ(r.veredicto, VeredictoSondeo::NoAbre);
    EXPECT_EQ(ClaveVeredicto(r.veredicto), "cannotOpen");
    EXPECT_NE(TextoVeredicto(r).find("en uso por el proceso 4321"), std::string::npos);
    EXPECT_EQ(TextoVeredicto(r).find("Permission"), std::string::npos) << TextoVeredicto(r);
}

// A check on a line that hangs up ends as soon as the line goes, not when its
// wait would.
TEST(Sondeo, UnaLineaQueSeCortaTerminaEnseguidaYElPuertoQuedaCerrado) {
    struct Corte {
        const char* nombre;
        std::function<std::string(const std::string& t)> antes;  // what comes before the cut
        VeredictoSondeo veredicto;
        bool cuelga;
    };
    const std::vector<Corte> casos = {
        {"nada", [](const std::string&) { return std::string(); }, VeredictoSondeo::Silencio, true},
        {"ocupada", [](const std::string&) { return kDc2 + kDc2; }, VeredictoSondeo::Ocupada, true},
        {"media respuesta",
         [](const std::string& t) {
             const std::string r = Trama(CuerpoRespuesta(t));
             return r.substr(0, r.size() / 2);
         },
         VeredictoSondeo::Ilegible, true},
        {"responde", [](const std::string& t) { return Trama(CuerpoRespuesta(t)); },
         VeredictoSondeo::Responde, false},
    };
    for (const Corte& c : casos) {
        Banco b;
        const double inicio = b.plataforma.reloj;
        b.puerto.alEscribir = [&](const std::string& t) {
            b.puerto.Programar(inicio + 0.1, c.antes(t));
            if (c.cuelga) b.puerto.Colgar(inicio + 0.4);
        };
        ASSERT_TRUE(b.puerto.PortOpen()) << c.nombre;
        const ResultadoSondeo r = PFSondeaEstado(b.enlace);
        EXPECT_EQ(r.veredicto, c.veredicto) << c.nombre << ": " << ClaveVeredicto(r.veredicto);
        EXPECT_LE(b.plataforma.reloj - inicio, (c.cuelga ? 0.4 : 0.1) + 1e-9) << c.nombre;
        EXPECT_EQ(b.puerto.tramas.size(), 1u) << c.nombre;
    }
}

}  // namespace
}  // namespace cotelor::prueba
