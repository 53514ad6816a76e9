// What the trace says about the line settings and a hung-up line, on real
// ports: a pseudo-terminal (which keeps 8 bits without parity whatever it is
// asked) and a TCP connection to a printer of the tests' own.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <tuple>

#include "platform/network/PuertoTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/PuertoTraza.h"
#include "platform/serial/PuertoQt.h"
#include "support/Falsos.h"
#include "support/PeerTcp.h"
#include "support/Pty.h"

namespace cotelor::prueba {
namespace {

// The trace written to memory; its lines read back without their time stamps.
class Escrito {
  public:
    // The stream writes into datos_ and largo_ through their addresses. Both are declared above
    // archivo_, so their in-class initializers have run before open_memstream receives those
    // addresses.
    Escrito() : archivo_(open_memstream(&datos_, &largo_)) {}
    ~Escrito() {
        // fclose comes before free: closing gives datos_ and largo_ their final values, and only
        // then is the buffer the stream filled released.
        std::fclose(archivo_);
        std::free(datos_);
    }
    Escrito(const Escrito&) = delete;
    Escrito& operator=(const Escrito&) = delete;
    std::FILE* Archivo() const { return archivo_; }
    // Flushing first makes datos_ and largo_ cover everything written so far. Each line is cut
    // after its first "] ", so "[stamp] puerto abierto" reads "puerto abierto"; a line without "]
    // " is kept whole.
    std::vector<std::string> Lineas() {
        std::fflush(archivo_);
        std::istringstream texto(std::string(datos_, largo_));
        std::vector<std::string> lineas;
        for (std::string l; std::getline(texto, l);) {
            const std::size_t fin = l.find("] ");
            lineas.push_back(fin == std::string::npos ? l : l.substr(fin + 2));
        }
        return lineas;
    }

  private:
    char* datos_ = nullptr;
    std::size_t largo_ = 0;
    std::FILE* archivo_;
};

// Where the port under test sits: a pseudo-terminal left closed, a pseudo-terminal opened
// beforehand, or a TCP connection to the tests' printer.
enum class Linea { PtyCerrado, PtyAbierto, Red };

// One row: the test's name, the kind of line, the settings text handed to AbrirPuerto, and the
// trace lines expected once their stamps are removed.
struct CasoAjustes {
    const char* nombre;
    Linea linea;
    const char* texto;
    std::vector<std::string> lineas;
};

// Prints only the name, so a failing row is reported by its name rather than as the struct's raw
// bytes.
void PrintTo(const CasoAjustes& c, std::ostream* os) {
    *os << c.nombre;
}

// The long tail of the trace line for valid settings over TCP, shared by the Red row.
const std::string kServidor =
    "válidos, pero la velocidad, la paridad y los bits de la línea los fija el servidor: aquí "
    "sólo se comprobaron";

class TrazaDeAjustes : public ::testing::TestWithParam<CasoAjustes> {};

// The settings applied and the port (re)opened, as before every request: the
// trace says "aplicados" only of settings the line took.
TEST_P(TrazaDeAjustes, DiceLoQueLaLineaTomo) {
    // Both a pseudo-terminal and a test printer are built for every row; only the one matching
    // c.linea is connected to.
    const CasoAjustes& c = GetParam();
    Pty pty;
    PeerTcp impresora(PeerTcp::Modo::Responde);
    std::unique_ptr<PuertoSerie> puerto;
    if (c.linea == Linea::Red) {
        puerto = std::make_unique<PuertoTcp>(DireccionTcp{"127.0.0.1", impresora.Puerto()});
    } else {
        ASSERT_FALSE(pty.Esclavo().empty());
        puerto = std::make_unique<PuertoQt>(pty.Esclavo());
        if (c.linea == Linea::PtyAbierto) {
            // Opened on the inner port, not through the trace, so this open writes no trace line
            // and the expected lines start with the settings.
            ASSERT_TRUE(puerto->SetPortOpen(true).abierto);
        }
    }
    Escrito escrito;
    PuertoTraza traza(*puerto, escrito.Archivo());
    // AbrirPuerto applies c.texto and (re)opens through the trace; its text is printed if the port
    // ends up closed.
    const Apertura a = AbrirPuerto(traza, c.texto);
    ASSERT_TRUE(puerto->PortOpen()) << a.texto;
    // The whole list is compared at once, so an extra or a missing trace line fails as well as a
    // wrong one.
    EXPECT_EQ(escrito.Lineas(), c.lineas);
}

// On a closed pseudo-terminal the trace puts off judging the settings until the open, then says
// whether the line took them. On an open one the settings are judged at once, so "19200,e,8,1" is
// refused with "9600,n,8,1" named as still in force. Over TCP, valid settings are only checked,
// and an invalid text is refused without naming what stays.
INSTANTIATE_TEST_SUITE_P(
    Casos, TrazaDeAjustes,
    ::testing::Values(
        CasoAjustes{"CerradoLaLineaLosToma",
                    Linea::PtyCerrado,
                    "19200,n,8,2",
                    {"parámetros \"19200,n,8,2\": se probarán al abrir el puerto", "puerto abierto",
                     "parámetros \"19200,n,8,2\": la línea los tomó"}},
        CasoAjustes{"CerradoLaLineaNoLosToma",
                    Linea::PtyCerrado,
                    "19200,e,8,1",
                    {"parámetros \"19200,e,8,1\": se probarán al abrir el puerto", "puerto abierto",
                     "parámetros \"19200,e,8,1\": la línea no los tomó; siguen \"9600,n,8,1\""}},
        CasoAjustes{"CerradoTextoInvalido",
                    Linea::PtyCerrado,
                    "9600,x,8,1",
                    {"parámetros \"9600,x,8,1\": rechazados; siguen \"9600,n,8,1\"",
                     "puerto abierto", "parámetros en vigor: \"9600,n,8,1\""}},
        CasoAjustes{"AbiertoLaLineaLosToma",
                    Linea::PtyAbierto,
                    "19200,n,8,2",
                    {"parámetros \"19200,n,8,2\": aplicados", "puerto cerrado", "puerto abierto",
                     "parámetros en vigor: \"19200,n,8,2\""}},
        CasoAjustes{"AbiertoLaLineaNoLosToma",
                    Linea::PtyAbierto,
                    "19200,e,8,1",
                    {"parámetros \"19200,e,8,1\": rechazados; siguen \"9600,n,8,1\"",
                     "puerto cerrado", "puerto abierto", "parámetros en vigor: \"9600,n,8,1\""}},
        CasoAjustes{"Red",
                    Linea::Red,
                    "19200,e,7,2",
                    {"parámetros \"19200,e,7,2\": " + kServidor, "puerto abierto"}},
        CasoAjustes{"RedTextoInvalido",
                    Linea::Red,
                    "9600,x,8,1",
                    {"parámetros \"9600,x,8,1\": rechazados", "puerto abierto"}}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Three bytes arrive and one is taken through the trace, then the far end goes. The remaining 3 −
// 1 = 2 bytes must still be held, and the hang-up line must count them.
TEST(TrazaDeCorte, LoTomadoAntesYLoQueQueda) {
    Pty pty;
    PuertoQt puerto(pty.Esclavo());
    ASSERT_TRUE(puerto.SetPortOpen(true).abierto);
    Escrito escrito;
    PuertoTraza traza(puerto, escrito.Archivo());
    pty.Escribir(std::string(1, 2) + "ab");  // STX a b
    traza.EsperarEntrada(std::chrono::seconds(1));
    // Input hands out one byte per call, so only STX is taken here, and it is the only byte the
    // trace logs as received.
    ASSERT_EQ(traza.Input(), "\x02");
    pty.Cerrar();
    HastaElCorte(traza);
    ASSERT_EQ(traza.InBufferCount(), 2);
    EXPECT_EQ(escrito.Lineas(), (std::vector<std::string>{
                                    "recibido (1 bytes): 02 STX",
                                    "la línea se cortó: el dispositivo falló o el otro "
                                    "extremo colgó; quedan 2 bytes recibidos antes del corte"}));
}

// The test printer hangs up partway through its reply while the trace is waiting. The last trace
// line must be the server-closed message, and the one before it a received-bytes line.
TEST(TrazaDeCorte, DuranteLaEspera) {
    PeerTcp impresora(PeerTcp::Modo::CuelgaAMitad);
    PuertoTcp puerto(DireccionTcp{"127.0.0.1", impresora.Puerto()});
    Escrito escrito;
    PuertoTraza traza(puerto, escrito.Archivo());
    ASSERT_TRUE(traza.SetPortOpen(true).abierto);
    ASSERT_TRUE(traza.Output(Trama(" :")));
    QElapsedTimer t;
    t.start();
    // Loops until the hang-up is seen and every byte has been drained. The 2 s cap makes a missing
    // hang-up fail the checks below instead of hanging the test.
    while ((!traza.Colgado() || traza.InBufferCount() > 0) && t.elapsed() < 2000) {
        traza.EsperarEntrada(std::chrono::seconds(2));
        while (traza.InBufferCount() > 0) traza.Input();
    }
    const std::vector<std::string> lineas = escrito.Lineas();
    ASSERT_GE(lineas.size(), 2u);
    EXPECT_EQ(lineas.back(),
              "la línea se cortó: el servidor cerró la conexión; no llegará nada más");
    // rfind at position 0 matches only at the start, so this checks that the line begins with
    // "recibido (" whatever count follows.
    EXPECT_EQ(lineas[lineas.size() - 2].rfind("recibido (", 0), 0u) << lineas[lineas.size() - 2];
}

// A port whose opens come out as scripted, one value per open.
class PuertoDeGuion final : public PuertoSerie {
  public:
    explicit PuertoDeGuion(std::vector<ResultadoApertura> guion) : guion_(std::move(guion)) {}
    bool Settings(const std::string&) override { return true; }
    bool PortOpen() const override { return abierto_; }
    // Every call first marks the port closed. A close returns a default result and uses no script
    // entry. An open takes the next entry and is open only if that entry says so. guion_.at throws
    // std::out_of_range once the script runs out, so an unplanned extra open ends the test.
    ResultadoApertura SetPortOpen(bool abrir) override {
        abierto_ = false;
        if (!abrir) return {};
        ResultadoApertura r = guion_.at(siguiente_++);
        abierto_ = r.abierto;
        return r;
    }
    int InBufferCount() override { return 0; }
    std::string Input() override { return {}; }
    bool Output(const std::string&) override { return false; }
    void EsperarEntrada(Segundos) override {}

  private:
    std::vector<ResultadoApertura> guion_;
    std::size_t siguiente_ = 0;
    bool abierto_ = false;
};

// The whole value, to compare at once.
auto Campos(const ResultadoApertura& r) {
    return std::tuple(r.abierto, r.fallo, r.poseedor, r.texto, r.detalle);
}

struct CasoSucesion {
    const char* nombre;
    ResultadoApertura dado;     // what the port's own open gave
    ResultadoApertura abierta;  // what the open through AbrirPuerto hands back
    std::string linea;          // what the trace says of it
};

// Opens one after another, failed and not, through the trace and through
// AbrirPuerto: each hands back the reason of its own open, unchanged, never one
// left from an earlier open.
TEST(TrazaDeApertura, CadaAperturaDevuelveSuPropioMotivo) {
    const PoseedorPuerto ser2net{1234, "ser2net", false};
    const ResultadoApertura enUso = ResultadoApertura::Fallido(
        {FalloApertura::EnUso, ser2net, "en uso por el proceso 1234 (ser2net)", ""});
    const ResultadoApertura falta = ResultadoApertura::Fallido(
        {FalloApertura::Ausente, std::nullopt, "no existe", "No such file or directory"});
    // Failed without saying why: AbrirPuerto still calls it a failure.
    const ResultadoApertura mudo = ResultadoApertura::Fallido({});
    const ResultadoApertura mudoDicho = ResultadoApertura::Fallido(
        {FalloApertura::Otro, std::nullopt, "el puerto no dijo por qué", ""});
    // Failures and successes alternate, so an open that kept an earlier reason would show in the
    // next row. For the silent failure the trace prints the empty text as given, while AbrirPuerto
    // hands back Otro with its own words.
    const std::vector<CasoSucesion> casos = {
        {"en uso", enUso, enUso,
         "no se pudo abrir el puerto: en uso por el proceso 1234 (ser2net)"},
        {"abre tras fallar", ResultadoApertura::Abierto(), ResultadoApertura::Abierto(),
         "puerto abierto"},
        {"falta tras abrir", falta, falta,
         "no se pudo abrir el puerto: no existe (el sistema dice: No such file or directory)"},
        {"sin decir por qué tras otro motivo", mudo, mudoDicho, "no se pudo abrir el puerto: "},
        {"abre tras no decir por qué", ResultadoApertura::Abierto(), ResultadoApertura::Abierto(),
         "puerto abierto"},
    };
    std::vector<ResultadoApertura> guion;
    for (const CasoSucesion& c : casos) {
        guion.push_back(c.dado);  // once by the trace itself,
        guion.push_back(c.dado);  // once by AbrirPuerto through it
    }
    PuertoDeGuion interior(guion);
    Escrito escrito;
    PuertoTraza traza(interior, escrito.Archivo());
    for (const CasoSucesion& c : casos) {
        // Closing first makes each row's open start from a closed port.
        traza.SetPortOpen(false);
        EXPECT_EQ(Campos(traza.SetPortOpen(true)), Campos(c.dado)) << c.nombre;
        // Only the last trace line is compared: it is the one this open just wrote.
        EXPECT_EQ(escrito.Lineas().back(), c.linea) << c.nombre;
        const Apertura a = AbrirPuerto(traza, "9600,n,8,1");
        EXPECT_EQ(Campos(a), Campos(c.abierta)) << c.nombre;
    }
}

}  // namespace
}  // namespace cotelor::prueba
