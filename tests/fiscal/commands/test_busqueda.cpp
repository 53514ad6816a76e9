// The search for the printer on a fake check: which ports it passes over and
// why, what it tries and in which order, what it tells as it goes, and where
// it stops (at the first answer, or between ports when asked).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fiscal/commands/Busqueda.h"

namespace cotelor::prueba {
namespace {

// Runs a search where the ports in `responden` answer with the given settings
// and every other try is silent; `detenerTras` asks to stop once that many
// ports were checked. Everything told is written down in `eventos`, in order.
struct Banco {
    std::vector<CandidatoBusqueda> candidatos;
    std::vector<std::string> ajustes{"9600,N,8,1"};
    std::map<std::string, std::string> responden;  // port -> the settings it answers with
    bool hastaHallar = false;
    std::size_t detenerTras = 0;  // 0: never asked to stop
    std::vector<std::string> eventos;
    std::vector<std::string> probados;  // what the check was asked, port@settings

    ResultadoBusquedaImpresora Buscar() {
        PedidoBusqueda p;
        p.candidatos = candidatos;
        p.ajustes = ajustes;
        p.hastaHallar = hastaHallar;
        std::size_t puertos = 0;
        p.probar = [&](const std::string& puerto, const std::string& a) {
            probados.push_back(puerto + "@" + a);
            ResultadoSondeo r;
            const auto i = responden.find(puerto);
            r.veredicto = i != responden.end() && i->second == a ? VeredictoSondeo::Responde
                                                                 : VeredictoSondeo::Silencio;
            return r;
        };
        p.alSaltear = [&](const SalteoBusqueda& s) {
            eventos.push_back("saltea " + s.puerto + " #" + std::to_string(s.candidato) + ": " +
                              s.motivo);
        };
        p.alProbar = [&](const std::string& puerto, std::size_t n, std::size_t de) {
            ++puertos;
            eventos.push_back("probando " + puerto + " " + std::to_string(n) + "/" +
                              std::to_string(de));
        };
        p.alIntentar = [&](const IntentoBusqueda& i) {
            eventos.push_back(
                i.puerto + " a " + i.ajustes + ": " +
                (i.resultado.veredicto == VeredictoSondeo::Responde ? "answers" : "silent"));
        };
        p.detener = [&] {
            eventos.push_back("¿detener?");
            return detenerTras != 0 && puertos >= detenerTras;
        };
        return BuscarImpresora(p);
    }
};

std::vector<CandidatoBusqueda> Tres() {
    return {{"/dev/ttyS0", true, ""},
            {"/dev/ttyS1", false, "en uso por picocom (pid 42)"},
            {"/dev/ttyUSB0", true, ""}};
}

// Every free port with every speed, in order; the held one passed over once
// with its reason, at its place; progress counts only the free ports; all
// that answer are found.
TEST(Busqueda, SalteaLosTomadosYPruebaCadaVelocidadEnOrden) {
    Banco b;
    b.candidatos = Tres();
    b.candidatos.push_back({"/dev/ttyUSB1", true, ""});
    b.ajustes = {"9600,N,8,1", "19200,N,8,1"};
    b.responden = {{"/dev/ttyS0", "19200,N,8,1"}, {"/dev/ttyUSB1", "9600,N,8,1"}};
    const ResultadoBusquedaImpresora r = b.Buscar();
    const std::vector<std::string> esperados{
        "probando /dev/ttyS0 1/3",
        "/dev/ttyS0 a 9600,N,8,1: silent",
        "/dev/ttyS0 a 19200,N,8,1: answers",
        "¿detener?",
        "saltea /dev/ttyS1 #1: en uso por picocom (pid 42)",
        "probando /dev/ttyUSB0 2/3",
        "/dev/ttyUSB0 a 9600,N,8,1: silent",
        "/dev/ttyUSB0 a 19200,N,8,1: silent",
        "¿detener?",
        "probando /dev/ttyUSB1 3/3",
        "/dev/ttyUSB1 a 9600,N,8,1: answers",
        "/dev/ttyUSB1 a 19200,N,8,1: silent",
        "¿detener?",
    };
    EXPECT_EQ(b.eventos, esperados);
    EXPECT_EQ(b.probados.size(), 6u);  // the held port was never checked
    EXPECT_EQ(r.candidatos.size(), 4u);
    ASSERT_EQ(r.salteados.size(), 1u);
    EXPECT_EQ(r.salteados[0].candidato, 1u);
    EXPECT_EQ(r.intentos.size(), 6u);
    ASSERT_EQ(r.hallados.size(), 2u);
    EXPECT_EQ(r.hallados[0].puerto + " " + r.hallados[0].ajustes, "/dev/ttyS0 19200,N,8,1");
    EXPECT_EQ(r.hallados[1].puerto + " " + r.hallados[1].ajustes, "/dev/ttyUSB1 9600,N,8,1");
    EXPECT_EQ(r.libres, 3u);
    EXPECT_EQ(r.puertosProbados, 3u);
    EXPECT_FALSE(r.detenida);
}

// Where a search ends: at the first answer when asked to (no further
// settings, no further port, and no stop reported), or after the port being
// checked when a stop is asked.
TEST(Busqueda, TerminaAlHallarODespuesDelPuertoQueSeProbaba) {
    struct Caso {
        const char* nombre;
        bool hastaHallar;
        std::size_t detenerTras;
        std::map<std::string, std::string> responden;
        std::vector<std::string> probados;
        std::size_t hallados;
        std::size_t puertosProbados;
        bool detenida;
    };
    const std::vector<Caso> casos{
        {"hasta hallar",
         true,
         0,
         {{"/dev/ttyS0", "9600,N,8,1"}},
         {"/dev/ttyS0@9600,N,8,1"},
         1,
         1,
         false},
        {"hallar gana a detener",
         true,
         1,
         {{"/dev/ttyS0", "9600,N,8,1"}},
         {"/dev/ttyS0@9600,N,8,1"},
         1,
         1,
         false},
        {"detenida tras el primero",
         true,
         1,
         {{"/dev/ttyUSB0", "9600,N,8,1"}},
         {"/dev/ttyS0@9600,N,8,1", "/dev/ttyS0@19200,N,8,1"},
         0,
         1,
         true},
        {"detenida en el último",
         false,
         2,
         {},
         {"/dev/ttyS0@9600,N,8,1", "/dev/ttyS0@19200,N,8,1", "/dev/ttyUSB0@9600,N,8,1",
          "/dev/ttyUSB0@19200,N,8,1"},
         0,
         2,
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Banco b;
        b.candidatos = Tres();
        b.ajustes = {"9600,N,8,1", "19200,N,8,1"};
        b.responden = c.responden;
        b.hastaHallar = c.hastaHallar;
        b.detenerTras = c.detenerTras;
        const ResultadoBusquedaImpresora r = b.Buscar();
        EXPECT_EQ(b.probados, c.probados);
        EXPECT_EQ(r.hallados.size(), c.hallados);
        EXPECT_EQ(r.puertosProbados, c.puertosProbados);
        EXPECT_EQ(r.detenida, c.detenida);
        EXPECT_EQ(r.libres, 2u);
    }
}

// Nothing free: nothing is checked, each held port is reported once.
TEST(Busqueda, SinPuertosLibresNoSePruebaNada) {
    Banco b;
    b.candidatos = {{"/dev/ttyS1", false, "en uso"}, {"/dev/ttyS2", false, "no existe"}};
    const ResultadoBusquedaImpresora r = b.Buscar();
    EXPECT_TRUE(b.probados.empty());
    EXPECT_EQ(b.eventos, (std::vector<std::string>{"saltea /dev/ttyS1 #0: en uso",
                                                   "saltea /dev/ttyS2 #1: no existe"}));
    EXPECT_EQ(r.libres, 0u);
    EXPECT_EQ(PuertosLibres(b.candidatos), 0u);
    EXPECT_FALSE(r.detenida);
}

}  // namespace
}  // namespace cotelor::prueba
