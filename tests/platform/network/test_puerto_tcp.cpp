// The link over a TCP connection, against a printer of the tests' own on
// 127.0.0.1: the same frames, deadlines and boxes as on a serial line.
#include <gtest/gtest.h>
#include <time.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <chrono>
#include <optional>

#include "fiscal/commands/pfComandos.h"
#include "platform/network/PuertoTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "support/EnlacePty.h"
#include "support/PeerTcp.h"

namespace cotelor::prueba {
namespace {

double CpuDelProceso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A fresh link on a network port; `escala` runs both the link's clock and the
// connection deadline that many times faster.
class EnlaceTcp {
  public:
    explicit EnlaceTcp(const std::string& direccion, double escala = 1.0)
        : puerto(*LeerDireccionTcp(direccion), escala), plataforma(escala) {}
    PuertoTcp puerto;
    PlataformaGrabadora plataforma;
    Formulario formulario{puerto};
    EnlaceFiscal fiscal{formulario, plataforma};
};

const std::vector<CajaVista> kCajasComunicacion{kCajaComunicacion, kCajaResumen};

// Wall and CPU seconds of one call.
struct Medida {
    double pared = 0;
    double cpu = 0;
};
template <class F>
Medida Medir(F&& f) {
    const double cpu = CpuDelProceso();
    QElapsedTimer reloj;
    reloj.start();
    f();
    return {static_cast<double>(reloj.nsecsElapsed()) * 1e-9, CpuDelProceso() - cpu};
}

TEST(PuertoTcp, UnIntercambioYElSiguienteVuelveAConectar) {
    PeerTcp impresora(PeerTcp::Modo::Responde);
    EnlaceTcp enlace(impresora.Direccion());
    const Apertura a = AbrirPuerto(enlace.puerto, kAjustes);
    ASSERT_TRUE(enlace.puerto.PortOpen()) << a.texto;
    EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito());
    EXPECT_EQ(enlace.fiscal.Respuesta()[1], "0600");
    EXPECT_EQ(enlace.fiscal.Respuesta()[2], "0600");
    EXPECT_TRUE(enlace.plataforma.cajas.empty());

    // The window reopens the port before every request: a new connection.
    AbrirPuerto(enlace.puerto, kAjustes);
    EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "6", "9", "D").Exito());
    EXPECT_EQ(impresora.Conexiones(), 2);
    EXPECT_EQ(impresora.Tramas(), 2);
}

TEST(PuertoTcp, LosAjustesSeValidanComoEnUnPuertoSerie) {
    PuertoTcp puerto(DireccionTcp{"127.0.0.1", 9});
    EXPECT_TRUE(puerto.Settings("19200,e,7,2"));
    EXPECT_FALSE(puerto.Settings("19200,x,7,2"));
    EXPECT_FALSE(puerto.Settings("9601,n,8,1"));
    EXPECT_EQ(puerto.Ajustes(), (Parametros{19200, Paridad::Par, 7, BitsParada::Dos}));
}

enum class Servidor { Cerrado, NoCompleta };

struct CasoApertura {
    const char* nombre;
    Servidor servidor;
    FalloApertura motivo;
    const char* enElTexto;
};

void PrintTo(const CasoApertura& c, std::ostream* os) {
    *os << c.nombre;
}

class AperturaFallida : public ::testing::TestWithParam<CasoApertura> {};

// The open fails by itself (at once, or after the connection deadline), and the
// request then fails at once with the communication error: its ten-second
// deadlines never start, since no frame went out.
TEST_P(AperturaFallida, ElComandoFallaEnseguidaConErrorDeComunicacion) {
    const CasoApertura& c = GetParam();
    constexpr double kEscala = 50;  // the connection deadline lasts a tenth of a second
    std::optional<EscuchaLlena> llena;
    std::string direccion;
    if (c.servidor == Servidor::Cerrado) {
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
        direccion = "tcp://127.0.0.1:" + std::to_string(libre.serverPort());
    } else {
        llena.emplace();
        ASSERT_TRUE(llena->Valida());
        direccion = llena->Direccion();
    }
    EnlaceTcp enlace(direccion, kEscala);

    Apertura a;
    const Medida apertura = Medir([&] { a = AbrirPuerto(enlace.puerto, kAjustes); });
    ASSERT_FALSE(enlace.puerto.PortOpen());
    EXPECT_FALSE(a.abierto);
    EXPECT_EQ(a.fallo, c.motivo) << a.texto;
    EXPECT_NE(a.texto.find(c.enElTexto), std::string::npos) << a.texto;
    EXPECT_NE(a.texto.find(direccion), std::string::npos);
    const double plazo = (PuertoTcp::kPlazoConexion / kEscala).count();
    if (c.servidor == Servidor::NoCompleta) {
        EXPECT_GE(apertura.pared, plazo - 0.01);
    }
    EXPECT_LT(apertura.pared, plazo + 0.5);
    EXPECT_LT(apertura.cpu, 0.05) << "the connection wait spun";

    const Medida comando =
        Medir([&] { EXPECT_FALSE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito()); });
    EXPECT_EQ(enlace.plataforma.cajas, kCajasComunicacion);
    EXPECT_LT(comando.pared, 0.25) << "the command waited for a reply that could not come";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AperturaFallida,
    ::testing::Values(CasoApertura{"Rechazada", Servidor::Cerrado, FalloApertura::ConexionRechazada,
                                   "rechazó la conexión"},
                      CasoApertura{"NoSeCompleta", Servidor::NoCompleta,
                                   FalloApertura::ConexionDemorada, "no se completó"}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Silence: the stage runs out its deadline blocked in the event loop, and the
// next request connects again.
TEST(PuertoTcp, SilencioErrorDeComunicacionEnElPlazoSinGirarYLuegoReconecta) {
    constexpr double kEscala = 20;  // a ten-second deadline lasts half a second
    PeerTcp impresora(PeerTcp::Modo::Silencio);
    EnlaceTcp enlace(impresora.Direccion(), kEscala);
    AbrirPuerto(enlace.puerto, kAjustes);
    ASSERT_TRUE(enlace.puerto.PortOpen());

    const Medida m =
        Medir([&] { EXPECT_FALSE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito()); });
    EXPECT_EQ(enlace.plataforma.cajas, kCajasComunicacion);
    EXPECT_EQ(enlace.fiscal.Respuesta()[0], "0");
    EXPECT_EQ(enlace.fiscal.Motivo(), MotivoFallo::SinRespuesta);
    EXPECT_GE(m.pared, 9.5 / kEscala - 0.02);
    EXPECT_LE(m.pared, 10.5 / kEscala + 0.5);
    EXPECT_LT(m.cpu, 0.1 * m.pared) << "CPU " << m.cpu << " s over " << m.pared << " s";
    EXPECT_EQ(impresora.Tramas(), 1);

    impresora.CambiarModo(PeerTcp::Modo::Responde);
    enlace.plataforma.cajas.clear();
    AbrirPuerto(enlace.puerto, kAjustes);
    EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito());
    EXPECT_TRUE(enlace.plataforma.cajas.empty());
    EXPECT_EQ(impresora.Conexiones(), 2);
    EXPECT_EQ(impresora.Tramas(), 2);
}

struct CasoCuelgue {
    const char* nombre;
    PeerTcp::Modo modo;
    bool exito;
    std::vector<CajaVista> cajas;
    MotivoFallo motivo;
};

void PrintTo(const CasoCuelgue& c, std::ostream* os) {
    *os << c.nombre;
}

class ServidorCuelga : public ::testing::TestWithParam<CasoCuelgue> {};

// The server closes the connection right after its bytes. A whole reply is
// still taken and accepted; half a reply ends the exchange at once as a
// time-out would, at the real ten-second deadline's pace. The next request
// connects again.
TEST_P(ServidorCuelga, LoLlegadoSeJuzgaYNadaSeEspera) {
    const CasoCuelgue& c = GetParam();
    PeerTcp impresora(c.modo);
    EnlaceTcp enlace(impresora.Direccion());
    AbrirPuerto(enlace.puerto, kAjustes);
    ASSERT_TRUE(enlace.puerto.PortOpen());

    const Medida m = Medir(
        [&] { EXPECT_EQ(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito(), c.exito); });
    EXPECT_EQ(enlace.plataforma.cajas, c.cajas);
    EXPECT_EQ(enlace.fiscal.Motivo(), c.motivo);
    EXPECT_EQ(enlace.fiscal.Respuesta()[1], c.exito ? "0600" : "");
    EXPECT_LT(m.pared, 3.0) << "the exchange waited for a line that had hung up";
    EXPECT_LT(m.cpu, 0.5);
    EXPECT_EQ(impresora.Tramas(), 1);

    impresora.CambiarModo(PeerTcp::Modo::Responde);
    enlace.plataforma.cajas.clear();
    AbrirPuerto(enlace.puerto, kAjustes);
    EXPECT_FALSE(enlace.puerto.Colgado());
    EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito());
    EXPECT_TRUE(enlace.plataforma.cajas.empty());
    EXPECT_EQ(impresora.Conexiones(), 2);
    EXPECT_EQ(impresora.Tramas(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ServidorCuelga,
    ::testing::Values(
        CasoCuelgue{
            "RespuestaEntera", PeerTcp::Modo::RespondeYCuelga, true, {}, MotivoFallo::Ninguno},
        CasoCuelgue{"MediaRespuesta", PeerTcp::Modo::CuelgaAMitad, false, kCajasComunicacion,
                    MotivoFallo::LineaColgada}),
    [](const auto& p) { return std::string(p.param.nombre); });

TEST(PuertoTcp, CerradoNoEscribeYEsperaTodoElTiempo) {
    PuertoTcp puerto(DireccionTcp{"127.0.0.1", 9});
    EXPECT_FALSE(puerto.PortOpen());
    EXPECT_FALSE(puerto.Output("\x02 x\x03"));
    EXPECT_EQ(puerto.InBufferCount(), 0);
    EXPECT_EQ(puerto.Input(), "");
    const Medida m = Medir([&] { puerto.EsperarEntrada(std::chrono::milliseconds(60)); });
    EXPECT_GE(m.pared, 0.055);
    EXPECT_LT(m.cpu, 0.02);
}

}  // namespace
}  // namespace cotelor::prueba
