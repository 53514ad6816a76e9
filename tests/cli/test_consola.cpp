// What cotelor-cli draws on the terminal, on its own and a clock of the test's:
// the waiting line (as wide as the terminal at most, a few rewrites a second,
// cleared at the end) and the message boxes (every line escaped).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ProgramaCli.h"
#include "cli/Consola.h"
#include "support/Pty.h"

namespace cotelor {
namespace {

// Columns a piece of the terminal's text takes: one per UTF-8 character.
std::size_t Columnas(const std::string& texto) {
    std::size_t n = 0;
    for (const char c : texto) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Each text the waiting line was rewritten with, in order.
std::vector<std::string> Dibujos(const std::string& pantalla) {
    const std::string borrar = "\r\x1b[K";
    std::vector<std::string> dibujos;
    for (std::size_t i = pantalla.find(borrar); i != std::string::npos;) {
        const std::size_t siguiente = pantalla.find(borrar, i + borrar.size());
        dibujos.push_back(pantalla.substr(i + borrar.size(), siguiente == std::string::npos
                                                                 ? std::string::npos
                                                                 : siguiente - i - borrar.size()));
        i = siguiente;
    }
    return dibujos;
}

// A printer that sends a busy notice every `paso` seconds of the test's clock:
// each wait of the link ends with one more.
class PuertoOcupado final : public PuertoSerie {
  public:
    PuertoOcupado(double& reloj, double paso) : reloj_(reloj), paso_(paso) {}
    bool Settings(const std::string&) override { return true; }
    bool PortOpen() const override { return true; }
    ResultadoApertura SetPortOpen(bool) override { return ResultadoApertura::Abierto(); }
    int InBufferCount() override { return 1; }
    std::string Input() override { return "\x12"; }
    bool Output(const std::string&) override { return true; }
    void EsperarEntrada(Segundos) override {
        reloj_ += paso_;
        ++avisos;
    }
    int avisos = 0;

  private:
    double& reloj_;
    double paso_;
};

// The stream of the pseudo-terminal's slave, `columnas` wide (0: it does not say).
std::FILE* Terminal(const prueba::Pty& pty, unsigned short columnas) {
    // Never blocks: a line drawn far too often fills the terminal and shows.
    const int fd = open(pty.Esclavo().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    winsize medidas{};
    medidas.ws_row = 24;
    medidas.ws_col = columnas;
    ioctl(fd, TIOCSWINSZ, &medidas);
    return fdopen(fd, "w");
}

struct CasoAncho {
    const char* nombre;
    unsigned short columnas;  // as the terminal says; 0: it does not
    std::size_t maximo;       // the widest the line may be
};

void PrintTo(const CasoAncho& c, std::ostream* os) {
    *os << c.nombre;
}

class AnchoDeEspera : public ::testing::TestWithParam<CasoAncho> {};

// A printer that sends a busy notice every millisecond for six seconds: the
// line never reaches the terminal's edge, is rewritten a few times a second,
// says how long and that the printer is busy, and is cleared at the end.
TEST_P(AnchoDeEspera, UnAvisoPorMilisegundo) {
    const CasoAncho& c = GetParam();
    prueba::Pty pty;
    ASSERT_FALSE(pty.Esclavo().empty());
    std::FILE* terminal = Terminal(pty, c.columnas);
    ASSERT_NE(terminal, nullptr);
    double reloj = 0;
    PuertoOcupado puerto(reloj, 0.001);
    {
        PlataformaConsola consola(terminal, 1.0, [&reloj] { return EnSegundos(reloj); });
        consola.MostrarEspera([&puerto] { return puerto.avisos; });
        while (reloj < 6.0) consola.EsperarEntrada(puerto, Segundos(10));
        consola.TerminarEspera();
    }
    std::fclose(terminal);
    const std::string pantalla = pty.Leer(1 << 20, std::chrono::milliseconds(200));
    const std::vector<std::string> dibujos = Dibujos(pantalla);
    ASSERT_GE(dibujos.size(), 2u) << pantalla;
    // Six seconds at most four times a second, and the clearing.
    EXPECT_LE(dibujos.size(), 6 / PlataformaConsola::kIntervaloEspera.count() + 2) << pantalla;
    EXPECT_LT(pantalla.size(), 4000u);
    for (const std::string& dibujo : dibujos) {
        EXPECT_LE(Columnas(dibujo), c.maximo) << dibujo;
        EXPECT_EQ(dibujo.find('\n'), std::string::npos) << dibujo;
    }
    EXPECT_EQ(dibujos.back(), "") << pantalla;
    const std::string& ultimo = dibujos[dibujos.size() - 2];
    if (c.maximo >= 39) {
        EXPECT_TRUE(ultimo.find(": 5 s") != std::string::npos ||
                    ultimo.find(": 6 s") != std::string::npos)
            << ultimo;
    }
    if (c.maximo >= 70) {
        EXPECT_NE(ultimo.find("ocupada"), std::string::npos) << ultimo;
    }
}

INSTANTIATE_TEST_SUITE_P(Consola, AnchoDeEspera,
                         ::testing::Values(CasoAncho{"Angosta", 40, 39},
                                           CasoAncho{"Ochenta", 80, 79},
                                           CasoAncho{"SinAncho", 0, 79},
                                           CasoAncho{"Ancha", 200, 199},
                                           CasoAncho{"UnaColumna", 1, 0}),
                         [](const auto& p) { return std::string(p.param.nombre); });

// A wide terminal gets the whole line, its words as they are.
TEST(Consola, UnaTerminalAnchaMuestraLaLineaEntera) {
    prueba::Pty pty;
    std::FILE* terminal = Terminal(pty, 200);
    ASSERT_NE(terminal, nullptr);
    double reloj = 0;
    PuertoOcupado puerto(reloj, 0.5);
    {
        PlataformaConsola consola(terminal, 1.0, [&reloj] { return EnSegundos(reloj); });
        consola.MostrarEspera([&puerto] { return puerto.avisos; });
        while (reloj < 3.0) consola.EsperarEntrada(puerto, Segundos(10));
    }
    std::fclose(terminal);
    const std::vector<std::string> dibujos =
        Dibujos(pty.Leer(1 << 16, std::chrono::milliseconds(200)));
    ASSERT_FALSE(dibujos.empty());
    EXPECT_EQ(dibujos.back(),
              "cotelor-cli: Esperando la respuesta de la impresora: 3 s; la impresora avisa que "
              "está ocupada (6 avisos)");
}

struct CasoCaja {
    const char* nombre;
    std::string texto;
    std::string escrito;
};

void PrintTo(const CasoCaja& c, std::ostream* os) {
    *os << c.nombre;
}

class CajaEnConsola : public ::testing::TestWithParam<CasoCaja> {};

// Every line of a box, the last one too, shows its control characters escaped;
// its own line breaks (CR, CR LF) stay line breaks.
TEST_P(CajaEnConsola, CadaLineaEscapada) {
    const CasoCaja& c = GetParam();
    std::FILE* errores = std::tmpfile();
    PlataformaConsola consola(errores);
    consola.MsgBox(c.texto, "Tí\x1btulo", Icono::Informacion);
    EXPECT_EQ(Contenido(errores), "Tí\\x1btulo\n" + c.escrito + "\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Consola, CajaEnConsola,
    ::testing::Values(CasoCaja{"UnaLinea", "borra\x1b[2J", "borra\\x1b[2J"},
                      CasoCaja{"EnLaPrimera", "uno\x1b[2J\rdos", "uno\\x1b[2J\ndos"},
                      CasoCaja{"EnLaUltima", "uno\r\ndos\x1b]0;x\x07", "uno\ndos\\x1b]0;x\\x07"},
                      CasoCaja{"EnTodas", "a\xc2\x9b\rb\x1b\rc\x1b", "a\\u009b\nb\\x1b\nc\\x1b"}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor
