// The line or the port failing under the link, on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <optional>

#include "fiscal/commands/pfComandos.h"
#include "platform/ports/AbrirPuerto.h"
#include "simulator/SimuladorImpresora.h"
#include "support/ComoOtroUsuario.h"
#include "support/EnlacePty.h"

namespace cotelor::prueba {
namespace {

using sim::Escenario;
using Segundos = std::chrono::duration<double>;

double CpuDelProceso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The printer's simulator vanishes partway through its reply and comes back on a new device behind
// the same path. The first command must fail at once as a hung-up line. The second, after a
// reopen, must succeed.
TEST(Fallas, LaImpresoraSeVaAMitadDeRespuestaYVuelve) {
    // The real clock: the ten-second deadline must not be what ends the wait.
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    sim::Opciones opciones;
    opciones.escenario = Escenario::Desaparece;
    // The port is reached through a path inside the temporary directory, not through a device
    // name. The simulator can then move to another device while the path stays the same.
    opciones.enlace = carpeta.filePath(QStringLiteral("impresora")).toStdString();
    sim::SimuladorEnHilo impresora(opciones);
    // Iniciar gives the device the simulator opened; an empty name means it could not start, and
    // Error() says why.
    const std::string primero = impresora.Iniciar();
    ASSERT_FALSE(primero.empty()) << impresora.Error();

    // The link is built on the path, so the reopen further down follows the path to whatever
    // device sits behind it by then.
    EnlacePty enlace(opciones.enlace);
    const Apertura a = AbrirPuerto(enlace.puerto, kAjustes);
    ASSERT_TRUE(enlace.puerto.PortOpen()) << a.texto;

    // Wall time and process CPU time are taken around this one command only. A fast failure caused
    // by a busy loop is then still caught.
    const auto desde = std::chrono::steady_clock::now();
    const double cpuDesde = CpuDelProceso();
    const ResultadoComando r = PFCierresPorNumero(enlace.fiscal, "1", "5", "T");
    const double pared = Segundos(std::chrono::steady_clock::now() - desde).count();
    const double cpu = CpuDelProceso() - cpuDesde;

    // The line hung up with the reply unfinished: a time-out's boxes, at once.
    EXPECT_FALSE(r.Exito());
    EXPECT_EQ(r.motivo, MotivoFallo::LineaColgada);
    EXPECT_EQ(enlace.plataforma.cajas, (std::vector<CajaVista>{kCajaComunicacion, kCajaResumen}));
    // A failed exchange leaves the head of the reply table at "0".
    EXPECT_EQ(enlace.fiscal.Respuesta()[0], "0");
    EXPECT_LT(pared, 3.0) << "the exchange waited for a line that had hung up";
    // A port that keeps reporting its lost line would spin a core.
    EXPECT_LT(cpu, 0.5) << "CPU " << cpu << " s over " << pared << " s";
    // One frame reached the printer: the failure is not retried behind the caller's back.
    EXPECT_EQ(impresora.Tramas(), 1);

    // The printer is back on another device, behind the same path.
    ASSERT_NE(impresora.Dispositivo(), primero);
    ASSERT_FALSE(impresora.Dispositivo().empty());
    // The boxes from the failure are cleared, so the check after the second command sees only its
    // own.
    enlace.plataforma.cajas.clear();
    // The reopen's result is not checked here; the command that follows succeeding is what proves
    // the port opened.
    AbrirPuerto(enlace.puerto, kAjustes);
    EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito());
    EXPECT_TRUE(enlace.plataforma.cajas.empty());
    EXPECT_EQ(enlace.fiscal.Respuesta()[1], "0600");
    // Two frames in total: one from each command.
    EXPECT_EQ(impresora.Tramas(), 2);
}

// The same settings are asked for twice: once on the first open and once on a port opened before.
// Both times the link keeps the default Parametros, and the command still goes through without a
// box.
TEST(Fallas, AjustesQueLaLineaNoTomaDejanLosAnterioresYElComandoSale) {
    // A pseudo-terminal runs 8 bits without parity whatever it is asked: the
    // settings stay as they were, from the first open on, and every command goes out.
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    EnlacePty enlace(dispositivo);
    for (int vez = 1; vez <= 2; ++vez) {
        enlace.plataforma.cajas.clear();
        // "9600,e,7,1" asks for even parity and 7 bits, which differs from the defaults the
        // assertion below expects.
        const Apertura a = AbrirPuerto(enlace.puerto, "9600,e,7,1");
        ASSERT_TRUE(enlace.puerto.PortOpen()) << vez << ": " << a.texto;
        EXPECT_EQ(enlace.puerto.Ajustes(), Parametros{}) << vez;
        EXPECT_TRUE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito()) << vez;
        EXPECT_TRUE(enlace.plataforma.cajas.empty()) << vez;
    }
    EXPECT_EQ(impresora.Tramas(), 2);
}

// The three ways the port can be kept from opening, each mapped in CasoPuerto to the FalloApertura
// the open must report.
enum class Impedimento { EnUso, SinPermiso, Ausente };

struct CasoPuerto {
    const char* nombre;
    Impedimento impedimento;
    FalloApertura motivo;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CasoPuerto& c, std::ostream* os) {
    *os << c.nombre;
}

class PuertoImpedido : public ::testing::TestWithParam<CasoPuerto> {};

TEST_P(PuertoImpedido, ElComandoFallaEnseguidaConErrorDeComunicacion) {
    const CasoPuerto& c = GetParam();
    sim::SimuladorEnHilo impresora;
    std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();

    // Only the EnUso case fills this. It stays alive until the end of the test, so the device is
    // held open by another port while the link tries to open it.
    std::optional<PuertoQt> otroPrograma;
    switch (c.impedimento) {
        case Impedimento::EnUso:
            otroPrograma.emplace(dispositivo);
            ASSERT_TRUE(otroPrograma->SetPortOpen(true).abierto);
            break;
        case Impedimento::SinPermiso:
            // Mode 0 takes every permission off the device node.
            ASSERT_EQ(chmod(dispositivo.c_str(), 0), 0);
            break;
        case Impedimento::Ausente:
            // The suffix makes the path name no device at all.
            dispositivo += "-no-existe";
            break;
    }

    EnlacePty enlace(dispositivo);
    Apertura a;
    {
        // The user switch lasts only for this block, around the open. Root passes mode checks, so
        // without a change of user there is nothing to deny and the case is skipped.
        const ComoOtroUsuario usuario(c.impedimento == Impedimento::SinPermiso);
        if (c.impedimento == Impedimento::SinPermiso && !usuario.Basta())
            GTEST_SKIP() << "root without the right to change user: no permission to deny";
        a = AbrirPuerto(enlace.puerto, kAjustes);
    }
    ASSERT_FALSE(enlace.puerto.PortOpen());
    EXPECT_EQ(a.fallo, c.motivo) << a.texto;

    // On a port that never opened, the command must fail within a quarter second. It must show the
    // communication and summary boxes and send nothing.
    const auto desde = std::chrono::steady_clock::now();
    EXPECT_FALSE(PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito());
    const double pared = Segundos(std::chrono::steady_clock::now() - desde).count();

    EXPECT_EQ(enlace.plataforma.cajas, (std::vector<CajaVista>{kCajaComunicacion, kCajaResumen}));
    EXPECT_LT(pared, 0.25) << "the command waited for a reply that could not come";
    EXPECT_EQ(impresora.Tramas(), 0);
}

// The name generator turns each case's nombre into the test name, such as PuertoImpedido/EnUso.
INSTANTIATE_TEST_SUITE_P(
    Casos, PuertoImpedido,
    ::testing::Values(CasoPuerto{"EnUso", Impedimento::EnUso, FalloApertura::EnUso},
                      CasoPuerto{"SinPermiso", Impedimento::SinPermiso, FalloApertura::Permiso},
                      CasoPuerto{"Ausente", Impedimento::Ausente, FalloApertura::Ausente}),
    [](const auto& p) { return std::string(p.param.nombre); });

}  // namespace
}  // namespace cotelor::prueba
