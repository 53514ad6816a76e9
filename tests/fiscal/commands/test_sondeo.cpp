// The connection check on the fake port and clock: one status request, and the
// verdict each kind of line gives, within its wait.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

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
    double colgarEn = -1;  // when given: the line hangs up then (seconds after sending)
    bool red = false;      // a network port, the line being a device server's
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

class Sondeo : public ::testing::TestWithParam<Caso> {};

TEST_P(Sondeo, UnaTramaYSuVeredicto) {
    const Caso& c = GetParam();
    Banco b;
    const double inicio = b.plataforma.reloj;
    b.puerto.red = c.red;
    b.puerto.alEscribir = [&](const std::string& t) {
        for (const auto& [segundos, bytes] : c.linea(t))
            b.puerto.Programar(inicio + segundos, bytes);
        if (c.colgarEn >= 0) b.puerto.Colgar(inicio + c.colgarEn);
    };
    const ResultadoSondeo r = PFSondeaEstado(b.enlace);
    EXPECT_EQ(r.veredicto, c.veredicto) << TextoVeredicto(r);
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
             VeredictoSondeo::Responde, 0.2},
        // A whole, verified reply whose status cannot be read: the printer
        // answered, whatever the line settings.
        Caso{"EstadoIlegible",
             [](const std::string& trama) {
                 return std::vector{std::pair{0.2, Trama(CuerpoRespuesta(trama, "0600", "ZZZZ"))}};
             },
             VeredictoSondeo::EstadoIlegible, 0.2},
        Caso{"CortadaEnElCuerpo",
             [](const std::string& trama) {
                 const std::string r = Trama(CuerpoRespuesta(trama));
                 return std::vector{std::pair{0.2, r.substr(0, r.size() / 2)}};
             },
             VeredictoSondeo::Cortada, 0.4, 0.4},
        Caso{"CortadaEnElChecksum",
             [](const std::string& trama) {
                 const std::string r = Trama(CuerpoRespuesta(trama));
                 return std::vector{std::pair{0.2, r.substr(0, r.size() - 2)}};
             },
             VeredictoSondeo::Cortada, 0.4, 0.4, true},
        // A device server that cannot open its own line says so and closes.
        Caso{"TextoDelServidor",
             [](const std::string&) {
                 return std::vector{std::pair{
                     0.0, std::string("Device open failure: Value or file not found\r\n")}};
             },
             VeredictoSondeo::TextoDelServidor, 0.0, 0.0, true},
        Caso{"CerradaAlEnviar",
             [](const std::string&) { return std::vector<std::pair<double, std::string>>{}; },
             VeredictoSondeo::Cerrada, 0.0, 0.0, true},
        Caso{"CerradaLaLineaPropia",
             [](const std::string&) { return std::vector<std::pair<double, std::string>>{}; },
             VeredictoSondeo::Cerrada, 0.3, 0.3},
        // A text on a line of our own is not a server's; nor one that does not close.
        Caso{"TextoEnLaLineaPropia",
             [](const std::string&) {
                 return std::vector{std::pair{0.0, std::string("Device open failure\r\n")}};
             },
             VeredictoSondeo::Ilegible, 0.0, 0.0},
        Caso{"TextoSinCierre",
             [](const std::string&) {
                 return std::vector{std::pair{0.0, std::string("Device open failure\r\n")}};
             },
             VeredictoSondeo::Ilegible, 3.1, -1, true},
        Caso{"BytesDelServidorQueNoSonTexto",
             [](const std::string&) {
                 return std::vector{std::pair{0.0, std::string("\xF0\x0F\xE1 open", 8)}};
             },
             VeredictoSondeo::Ilegible, 0.0, 0.0, true}),
    [](const auto& p) { return std::string(p.param.nombre); });

// The status words of a reply that cannot be read are kept as they came, shown
// escaped and bounded, and the remedy is not about the line's settings.
TEST(Sondeo, UnEstadoIlegibleSeMuestraComoVino) {
    struct Ilegible {
        std::string impresora, fiscal;
        std::string enElTexto;  // what the sentence shows of them
    };
    const std::vector<Ilegible> casos = {
        {"0600", "ZZZZ", "ESTADO FISCAL: \"ZZZZ\""},
        {"", "0600", "ESTADO IMPRESORA: \"\""},
        {"0600", "\x1b[2J", "ESTADO FISCAL: \"\\x1b[2J\""},
        {"0600", std::string(40, '7'), "ESTADO FISCAL: \"" + std::string(16, '7') + "…\""},
    };
    for (const Ilegible& c : casos) {
        Banco b;
        b.puerto.alEscribir = [&](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj,
                               Trama(CuerpoRespuesta(t, c.impresora, c.fiscal)));
        };
        const ResultadoSondeo r = PFSondeaEstado(b.enlace);
        ASSERT_EQ(r.veredicto, VeredictoSondeo::EstadoIlegible) << c.fiscal;
        EXPECT_EQ(r.veredicto, VeredictoSondeo::EstadoIlegible);
        EXPECT_EQ(r.estadoImpresora, c.impresora);
        EXPECT_EQ(r.estadoFiscal, c.fiscal);
        const std::string texto = TextoVeredicto(r);
        EXPECT_NE(texto.find(c.enElTexto), std::string::npos) << texto;
        EXPECT_NE(texto.find("la impresora respondió"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("velocidad"), std::string::npos) << texto;
        EXPECT_EQ(texto.find('\x1b'), std::string::npos) << texto;
    }
}

// What a device server wrote is shown as plain text: its line breaks and the
// rest escaped, and no longer than kMaxTextoServidor characters.
TEST(Sondeo, LoQueEscribioElServidorSeMuestraComoTextoAcotado) {
    struct Escrito {
        std::string escrito;
        std::string mostrado;
    };
    const std::string largo(300, 'a');
    const std::vector<Escrito> casos = {
        {"Device open failure: Value or file not found\r\n",
         "Device open failure: Value or file not found"},
        {"\r\n  port busy\r\nbye\r\n", "port busy\\x0d\\x0abye"},
        {largo, std::string(kMaxTextoServidor, 'a') + "…"},
    };
    for (const Escrito& c : casos) {
        Banco b;
        b.puerto.red = true;
        b.puerto.alEscribir = [&](const std::string&) {
            b.puerto.Programar(b.plataforma.reloj, c.escrito);
            b.puerto.Colgar(b.plataforma.reloj);
        };
        const ResultadoSondeo r = PFSondeaEstado(b.enlace);
        ASSERT_EQ(r.veredicto, VeredictoSondeo::TextoDelServidor) << c.escrito;
        EXPECT_EQ(r.veredicto, VeredictoSondeo::TextoDelServidor);
        EXPECT_EQ(r.textoServidor, c.mostrado);
        EXPECT_NE(TextoVeredicto(r).find("\"" + c.mostrado + "\""), std::string::npos)
            << TextoVeredicto(r);
    }
}

// A frame that does not go out says why; a line gone before it could leave is
// judged by what that line left, as one gone after it.
TEST(Sondeo, LaTramaQueNoSaleDicePorQue) {
    struct SinSalida {
        const char* nombre;
        std::function<void(Banco&)> preparar;
        VeredictoSondeo veredicto;
        FalloEscritura noSalio;
        std::string enElTexto;
    };
    const std::vector<SinSalida> casos = {
        {"puerto cerrado", [](Banco& b) { b.puerto.abierto = false; }, VeredictoSondeo::NoEnviada,
         FalloEscritura::PuertoCerrado, "la trama no salió: el puerto no estaba abierto"},
        {"escritura rechazada", [](Banco& b) { b.puerto.escrituraFalla = true; },
         VeredictoSondeo::NoEnviada, FalloEscritura::NoTomada,
         "la trama no salió: el puerto abierto no la tomó"},
        {"servidor que escribio y cerro",
         [](Banco& b) {
             b.puerto.red = true;
             b.puerto.colgado = true;
             b.puerto.escrituraFalla = true;
             b.puerto.Programar(b.plataforma.reloj, "Device open failure\r\n");
             b.puerto.Entregar(b.plataforma.reloj);
         },
         VeredictoSondeo::TextoDelServidor, FalloEscritura::LineaColgada,
         "escribió un mensaje en lugar de una respuesta y cerró la conexión: \"Device open "
         "failure\""},
        {"servidor que cerro sin nada",
         [](Banco& b) {
             b.puerto.red = true;
             b.puerto.colgado = true;
             b.puerto.escrituraFalla = true;
         },
         VeredictoSondeo::Cerrada, FalloEscritura::LineaColgada,
         "el equipo de la red aceptó la conexión y la cerró sin contestar"},
    };
    for (const SinSalida& c : casos) {
        Banco b;
        c.preparar(b);
        const double antes = b.plataforma.reloj;
        const ResultadoSondeo r = PFSondeaEstado(b.enlace);
        EXPECT_EQ(r.veredicto, c.veredicto) << c.nombre << ": " << TextoVeredicto(r);
        EXPECT_EQ(r.noSalio, c.noSalio) << c.nombre;
        EXPECT_NE(TextoVeredicto(r).find(c.enElTexto), std::string::npos)
            << c.nombre << ": " << TextoVeredicto(r);
        EXPECT_EQ(b.plataforma.reloj, antes) << c.nombre << ": nothing is waited for";
        EXPECT_TRUE(b.puerto.tramas.empty()) << c.nombre;
    }
    Banco b;
    b.puerto.abierto = false;
    EXPECT_EQ(PFSondeaEstado(b.enlace).veredicto, VeredictoSondeo::NoEnviada);
    // No port at all: not open, not a line that went.
    PuertoFalso puerto;
    PlataformaFalsa plataforma(puerto);
    Formulario sinPuerto;
    EnlaceFiscal enlace(sinPuerto, plataforma);
    const ResultadoSondeo r = PFSondeaEstado(enlace);
    EXPECT_EQ(r.veredicto, VeredictoSondeo::NoEnviada);
    EXPECT_EQ(r.noSalio, FalloEscritura::PuertoCerrado);
}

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

// The check passes its own bounds to the exchange and leaves the link's alone:
// a request on the same link afterwards waits as long as a request does, also
// when the check itself ended in a fault.
TEST(Sondeo, UnPedidoDespuesDelSondeoEsperaComoUnPedido) {
    for (const bool falla : {false, true}) {
        Banco b;
        b.puerto.alEscribir = [&](const std::string&) {
            if (falla) throw std::runtime_error("el puerto falló");
        };
        if (falla)
            EXPECT_THROW(PFSondeaEstado(b.enlace), std::runtime_error);
        else
            EXPECT_EQ(PFSondeaEstado(b.enlace).veredicto, VeredictoSondeo::Silencio);
        b.puerto.alEscribir = nullptr;
        const double inicio = b.plataforma.reloj;
        short campos = 2;
        EXPECT_FALSE(b.enlace.PFEjecutaComando(0x3A, campos));
        EXPECT_EQ(b.enlace.Motivo(), MotivoFallo::SinRespuesta);
        EXPECT_GE(b.plataforma.reloj - inicio, 9.5)
            << (falla ? "tras una falla" : "tras un sondeo");
    }
}

// The front end opened the port (AbrirPuerto) and it did not open: the verdict
// says so in the open's own Spanish words.
TEST(Sondeo, UnPuertoQueNoAbreEsSuVeredictoConSuMotivo) {
    const ResultadoSondeo r = SondeoSinApertura(
        {FalloApertura::EnUso, PoseedorPuerto{4321, "ser2net"}, "en uso por el proceso 4321",
         "Permission error while locking the device"});
    EXPECT_EQ(r.veredicto, VeredictoSondeo::NoAbre);
    EXPECT_EQ(r.veredicto, VeredictoSondeo::NoAbre);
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
        {"nada", [](const std::string&) { return std::string(); }, VeredictoSondeo::Cerrada, true},
        {"ocupada", [](const std::string&) { return kDc2 + kDc2; }, VeredictoSondeo::Ocupada, true},
        {"media respuesta",
         [](const std::string& t) {
             const std::string r = Trama(CuerpoRespuesta(t));
             return r.substr(0, r.size() / 2);
         },
         VeredictoSondeo::Cortada, true},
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
        EXPECT_EQ(r.veredicto, c.veredicto) << c.nombre << ": " << TextoVeredicto(r);
        EXPECT_LE(b.plataforma.reloj - inicio, (c.cuelga ? 0.4 : 0.1) + 1e-9) << c.nombre;
        EXPECT_EQ(b.puerto.tramas.size(), 1u) << c.nombre;
    }
}

}  // namespace
}  // namespace cotelor::prueba
