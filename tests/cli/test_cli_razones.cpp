// cotelor-cli says why it could not reach the printer, and finds it: the
// connection check (probar) against each of the simulator's ways to fail, the
// search (buscar) over several ports, the reason a port did not open in the
// JSON and the log, --silencioso, and how each date was read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

#include "ProgramaCli.h"
#include "cli/Principal.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"
#include "support/ComoOtroUsuario.h"
#include "support/Falsos.h"
#include "support/NombreEstable.h"
#include "support/PeerTcp.h"
#include "support/Pty.h"

namespace cotelor {
namespace {

using sim::Escenario;

struct Resultado {
    int codigo = -1;
    std::string out;
    std::string err;
    QJsonObject json;     // stdout read as JSON, with --json
    double segundos = 0;  // how long it took, in the program's own (faster) seconds
};

constexpr double kEscala = 20.0;

// The program's code in this process, its clock `escala` times faster (at 20,
// the check's three seconds take 150 ms), the saved choice in `carpeta`.
Resultado Correr(const std::vector<std::string>& args, const std::string& carpeta = {},
                 double escala = kEscala) {
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), escala};
    if (!carpeta.empty()) entorno.carpetasEleccion = {carpeta};
    Resultado c;
    QElapsedTimer reloj;
    reloj.start();
    c.codigo = Principal(args, entorno);
    c.segundos = static_cast<double>(reloj.elapsed()) / 1000.0 * escala;
    c.out = Contenido(entorno.salida);
    c.err = Contenido(entorno.errores);
    c.json = QJsonDocument::fromJson(QByteArray::fromStdString(c.out)).object();
    return c;
}

sim::Opciones Con(Escenario e) {
    sim::Opciones o;
    o.escenario = e;
    return o;
}

struct CasoProbar {
    const char* nombre;
    Escenario escenario;
    const char* veredicto;
    int codigo;
    // Slower for the lines that send on their own, so their pace (five lines, two
    // DC2 a second) still falls within the check's three seconds.
    double escala = kEscala;
};

void PrintTo(const CasoProbar& c, std::ostream* os) {
    *os << c.nombre;
}

class Probar : public ::testing::TestWithParam<CasoProbar> {};

TEST_P(Probar, UnVeredictoPorCadaLinea) {
    const CasoProbar& c = GetParam();
    sim::SimuladorEnHilo impresora(Con(c.escenario));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    const Resultado r = Correr({"probar", "--puerto", dispositivo, "--json"}, {}, c.escala);
    EXPECT_EQ(r.codigo, c.codigo) << r.err;
    EXPECT_EQ(r.json[QStringLiteral("verdict")].toString().toStdString(), c.veredicto) << r.out;
    EXPECT_FALSE(r.json[QStringLiteral("text")].toString().isEmpty());
    // One frame, the status request, and nothing else.
    EXPECT_EQ(impresora.Tramas(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Probar,
    ::testing::Values(CasoProbar{"Responde", Escenario::Normal, "answers", 0},
                      CasoProbar{"Silencio", Escenario::Silencio, "silent", 2},
                      CasoProbar{"Eco", Escenario::Eco, "echo", 2},
                      CasoProbar{"Nak", Escenario::Nak, "refused", 2},
                      CasoProbar{"SumaErronea", Escenario::ChecksumErroneo, "garbled", 2},
                      CasoProbar{"OcupadaSinFin", Escenario::OcupadoSinFin, "busy", 2},
                      CasoProbar{"Charlatan", Escenario::Charlatan, "garbled", 2, 4.0},
                      CasoProbar{"Inunda", Escenario::Inunda, "garbled", 2},
                      // Half the answer, then the line goes (200 ms later, real time).
                      CasoProbar{"Desaparece", Escenario::Desaparece, "cutOff", 2, 1.0}),
    [](const auto& p) { return std::string(p.param.nombre); });

// The simulator's DC2 every half second must stretch the program's wait, each
// by one of its seconds, faster than its clock runs: under twice real time.
constexpr double kEscalaOcupada = 1.9;

// Busy notices without end keep the check no longer than its fifteen seconds.
TEST(Probar, UnaImpresoraOcupadaSinFinTerminaALosQuinceSegundos) {
    sim::SimuladorEnHilo impresora(Con(Escenario::OcupadoSinFin));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    const Resultado r = Correr({"probar", "--puerto", dispositivo, "--json"}, {}, kEscalaOcupada);
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("busy"))) << r.out;
    EXPECT_GE(r.segundos, 14.9);
    EXPECT_LT(r.segundos, 20.0);
}

TEST(Probar, LaImpresoraRespondeConSusEstados) {
    sim::Opciones o = Con(Escenario::Normal);
    o.estadoImpresora = "C080";
    o.estadoFiscal = "8000";
    sim::SimuladorEnHilo impresora(o);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    const Resultado r = Correr({"probar", "--puerto", dispositivo});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(
        r.out.find("ESTADO IMPRESORA: C080, ESTADO FISCAL: 8000 (el estado fiscal indica error)"),
        std::string::npos)
        << r.out;
}

// A port another program holds is not opened: the verdict says why, naming it.
TEST(Probar, UnPuertoQueNoAbreDiceElMotivo) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    PuertoQt otroPrograma(dispositivo);
    ASSERT_TRUE(otroPrograma.SetPortOpen(true).abierto);
    const Resultado r = Correr({"probar", "--puerto", dispositivo, "--json"});
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("cannotOpen")));
    const QJsonObject fallo = r.json[QStringLiteral("openFailure")].toObject();
    EXPECT_EQ(fallo[QStringLiteral("state")], QJsonValue(QStringLiteral("inUse")));
    EXPECT_EQ(fallo[QStringLiteral("holder")][QStringLiteral("pid")].toInteger(),
              QCoreApplication::applicationPid());
    EXPECT_EQ(impresora.Tramas(), 0);

    // Without --json the reason is said once, not again as the verdict.
    const Resultado texto = Correr({"probar", "--puerto", dispositivo});
    EXPECT_EQ(texto.codigo, 2);
    const std::string dicho = "No se pudo abrir el puerto";
    const std::size_t primero = texto.err.find(dicho);
    EXPECT_NE(primero, std::string::npos) << texto.err;
    EXPECT_EQ(texto.err.find(dicho, primero + 1), std::string::npos) << texto.err;
    EXPECT_EQ(texto.err.find("puerto no se pudo abrir"), std::string::npos) << texto.err;
}

// The reason is said in Spanish; the system's own words go only to the JSON's
// `detail` and to the trace.
TEST(Razones, LasPalabrasDelSistemaVanEnDetailYEnLaTrazaNoEnElTexto) {
    const std::string falta = "/dev/cotelor-razones-no-existe";
    const Resultado r = Correr({"numeros", "1", "2", "--puerto", falta, "--json"});
    EXPECT_EQ(r.codigo, 2);
    const QJsonObject fallo = r.json[QStringLiteral("openFailure")].toObject();
    EXPECT_EQ(fallo[QStringLiteral("state")], QJsonValue(QStringLiteral("absent")));
    const std::string texto = fallo[QStringLiteral("text")].toString().toStdString();
    const std::string detalle = fallo[QStringLiteral("detail")].toString().toStdString();
    EXPECT_EQ(texto, "no existe");
    EXPECT_FALSE(detalle.empty()) << r.out;
    EXPECT_EQ(r.err.find(detalle), std::string::npos) << r.err;

    const Resultado traza = Correr({"numeros", "1", "2", "--puerto", falta, "--traza"});
    EXPECT_NE(traza.err.find("no se pudo abrir el puerto: no existe (el sistema dice: " + detalle),
              std::string::npos)
        << traza.err;
}

// A short device name is /dev's, and the JSON names it in full, as the log does.
TEST(Probar, ElPuertoSeNombraConSuRutaEntera) {
    const Resultado r = Correr({"probar", "--puerto", "ttyNoExisteCotelor", "--json"});
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.json[QStringLiteral("port")].toString(), QStringLiteral("/dev/ttyNoExisteCotelor"));
    const Resultado pedido =
        Correr({"numeros", "1", "2", "--puerto", "ttyNoExisteCotelor", "--json"});
    EXPECT_EQ(pedido.json[QStringLiteral("port")].toString(),
              QStringLiteral("/dev/ttyNoExisteCotelor"));
}

// The search: every port named, the held one passed over, the silent one
// tried, the printer found; --guardar keeps it for this workstation.
TEST(Buscar, EncuentraLaImpresoraYLaGuarda) {
    sim::SimuladorEnHilo muda(Con(Escenario::Silencio));
    sim::SimuladorEnHilo impresora;
    sim::SimuladorEnHilo ocupada;
    const std::string silencio = muda.Iniciar();
    const std::string tomado = ocupada.Iniciar();
    ASSERT_FALSE(silencio.empty() || impresora.Iniciar().empty() || tomado.empty());
    PuertoQt otroPrograma(tomado);
    ASSERT_TRUE(otroPrograma.SetPortOpen(true).abierto);
    QTemporaryDir carpeta;
    // Its stable name: a pseudo-terminal's own is never saved.
    QTemporaryDir enlaces;
    const std::string responde = prueba::NombreEstable(enlaces, impresora.Dispositivo());
    ASSERT_FALSE(responde.empty());

    const Resultado r = Correr({"buscar", silencio, tomado, responde, "--velocidades", "9600,19200",
                                "--guardar", "--json"},
                               carpeta.path().toStdString());
    EXPECT_EQ(r.codigo, 0) << r.err;
    // A pseudo-terminal carries any speed: the printer answers at both.
    const QJsonArray hallados = r.json[QStringLiteral("found")].toArray();
    ASSERT_EQ(hallados.size(), 2) << r.out;
    for (const QJsonValue& hallado : hallados)
        EXPECT_EQ(hallado[QStringLiteral("port")].toString().toStdString(), responde);
    EXPECT_EQ(hallados[0][QStringLiteral("settings")], QJsonValue(QStringLiteral("9600,n,8,1")));
    EXPECT_EQ(hallados[1][QStringLiteral("settings")], QJsonValue(QStringLiteral("19200,n,8,1")));
    // Two speeds on each free port; the held one once, skipped.
    EXPECT_EQ(r.json[QStringLiteral("tried")].toArray().size(), 5) << r.out;
    EXPECT_EQ(ocupada.Tramas(), 0);
    EXPECT_EQ(muda.Tramas(), 2);
    const EleccionLeida guardada =
        EleccionPuerto({carpeta.path()}, ProveedorIdentidad().Identidad()).Leer();
    EXPECT_EQ(guardada.direccion, responde);
    EXPECT_EQ(r.json[QStringLiteral("saved")],
              QJsonValue(carpeta.filePath(QLatin1String(kArchivoEleccion))));
}

// Found on a pseudo-terminal, whose number another session gets tomorrow: the
// port is named but not saved, and the status and the JSON say so.
TEST(Buscar, EncontradaEnUnPseudoTerminalNoSeGuarda) {
    sim::SimuladorEnHilo impresora;
    const std::string pty = impresora.Iniciar();
    ASSERT_FALSE(pty.empty());
    QTemporaryDir carpeta;
    const Resultado r =
        Correr({"buscar", pty, "--guardar", "--json"}, carpeta.path().toStdString());
    EXPECT_EQ(r.codigo, 78) << r.err;
    const QJsonArray hallados = r.json[QStringLiteral("found")].toArray();
    ASSERT_EQ(hallados.size(), 1) << r.out;
    EXPECT_EQ(hallados[0][QStringLiteral("port")].toString().toStdString(), pty);
    EXPECT_TRUE(r.json.contains(QStringLiteral("saved")) &&
                r.json[QStringLiteral("saved")].isNull())
        << r.out;
    EXPECT_TRUE(r.json[QStringLiteral("saveError")].toString().contains(
        QStringLiteral("es un pseudo-terminal")))
        << r.out;
    EXPECT_FALSE(QFile::exists(carpeta.filePath(QLatin1String(kArchivoEleccion))));

    const Resultado texto = Correr({"buscar", pty, "--guardar"}, carpeta.path().toStdString());
    EXPECT_EQ(texto.codigo, 78);
    EXPECT_NE(texto.err.find("La impresora respondió en " + pty + ", pero no se pudo guardar"),
              std::string::npos)
        << texto.err;
    EXPECT_NE(texto.err.find("/dev/serial/by-id/"), std::string::npos) << texto.err;
}

// A port that is missing, or that this user may not open, is listed once as
// skipped with its reason, and nothing is sent to it.
TEST(Buscar, UnPuertoAusenteOSinPermisoSeSalteaUnaVez) {
    sim::SimuladorEnHilo vedada;
    const std::string sinPermiso = vedada.Iniciar();
    ASSERT_FALSE(sinPermiso.empty());
    ASSERT_EQ(chmod(sinPermiso.c_str(), 0600), 0);
    const std::string ausente = "/dev/cotelor-buscar-ausente";
    prueba::ComoOtroUsuario usuario;
    if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
    for (const bool json : {true, false}) {
        std::vector<std::string> args{"buscar", ausente, sinPermiso, "--velocidades", "9600,19200"};
        if (json) args.push_back("--json");
        const Resultado r = Correr(args);
        EXPECT_EQ(r.codigo, 2) << r.err;
        EXPECT_EQ(vedada.Tramas(), 0);
        if (!json) {
            for (const auto& [puerto, motivo] :
                 {std::pair(ausente, "no existe"), std::pair(sinPermiso, "permiso denegado")}) {
                const std::string linea = puerto + ": se saltea, ";
                const std::size_t donde =
                    r.out.find(linea) != std::string::npos ? r.out.find(linea) : r.err.find(linea);
                const std::string& salida = r.out.find(linea) != std::string::npos ? r.out : r.err;
                ASSERT_NE(donde, std::string::npos) << r.out << r.err;
                EXPECT_EQ(salida.find(linea, donde + 1), std::string::npos) << salida;
                EXPECT_NE(salida.find(motivo, donde), std::string::npos) << salida;
            }
            continue;
        }
        const QJsonArray intentos = r.json[QStringLiteral("tried")].toArray();
        ASSERT_EQ(intentos.size(), 2) << r.out;
        const std::pair<std::string, const char*> esperados[] = {{ausente, "absent"},
                                                                 {sinPermiso, "permissionDenied"}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject intento = intentos[i].toObject();
            EXPECT_EQ(intento[QStringLiteral("port")].toString().toStdString(), esperados[i].first);
            EXPECT_EQ(intento[QStringLiteral("verdict")], QJsonValue(QStringLiteral("skipped")));
            const QJsonObject fallo = intento[QStringLiteral("openFailure")].toObject();
            EXPECT_EQ(fallo[QStringLiteral("state")].toString().toStdString(), esperados[i].second)
                << r.out;
            EXPECT_FALSE(fallo[QStringLiteral("text")].toString().isEmpty()) << r.out;
        }
    }
}

TEST(Buscar, SinImpresoraSaleConDos) {
    sim::SimuladorEnHilo muda(Con(Escenario::Silencio));
    const std::string silencio = muda.Iniciar();
    ASSERT_FALSE(silencio.empty());
    const Resultado r = Correr({"buscar", silencio, "--json"});
    EXPECT_EQ(r.codigo, 2);
    EXPECT_TRUE(r.json[QStringLiteral("found")].toArray().isEmpty());
}

// Why the port did not open reaches the JSON and the log, and the log names the
// port asked for even when the request was refused for its values.
TEST(Razones, ElMotivoDeAperturaEnJsonYEnElRegistro) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    PuertoQt otroPrograma(dispositivo);
    ASSERT_TRUE(otroPrograma.SetPortOpen(true).abierto);
    QTemporaryDir carpeta;
    const std::string log = carpeta.filePath(QStringLiteral("cierres.log")).toStdString();

    const Resultado r =
        Correr({"numeros", "1", "2", "--puerto", dispositivo, "--json", "--registro", log});
    EXPECT_EQ(r.codigo, 2);
    const QJsonObject fallo = r.json[QStringLiteral("openFailure")].toObject();
    EXPECT_EQ(fallo[QStringLiteral("state")], QJsonValue(QStringLiteral("inUse")));
    EXPECT_EQ(fallo[QStringLiteral("holder")][QStringLiteral("name")],
              QJsonValue(QStringLiteral("test_cli_razones")));
    EXPECT_TRUE(
        fallo[QStringLiteral("text")].toString().contains(QStringLiteral("en uso por el proceso")));

    const Resultado invalido = Correr(
        {"fechas", "31/02/2021", "1/3/2021", "--puerto", "/dev/cotelor-pedido", "--registro", log});
    EXPECT_EQ(invalido.codigo, 64);

    QFile archivo(QString::fromStdString(log));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = archivo.readAll().trimmed().split('\n');
    ASSERT_EQ(lineas.size(), 2);
    const QJsonObject primera = QJsonDocument::fromJson(lineas[0]).object();
    EXPECT_EQ(primera[QStringLiteral("openFailure")].toObject(), fallo);
    EXPECT_EQ(primera[QStringLiteral("failure")], QJsonValue(QStringLiteral("notSent")));
    const QJsonObject segunda = QJsonDocument::fromJson(lineas[1]).object();
    EXPECT_EQ(segunda[QStringLiteral("port")], QJsonValue(QStringLiteral("/dev/cotelor-pedido")));
    EXPECT_EQ(segunda[QStringLiteral("result")], QJsonValue(QStringLiteral("datos-invalidos")));
}

// A port this user may not open: the list gives its group and the remedy
// worked out for this user (run as an ordinary user: root opens anything).
TEST(Razones, PuertosDaElGrupoDeUnPuertoSinPermiso) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    ASSERT_EQ(chmod(dispositivo.c_str(), 0600), 0);
    prueba::ComoOtroUsuario usuario;
    if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
    const Resultado r = Correr({"puertos", dispositivo, "--json"});
    EXPECT_EQ(r.codigo, 1);
    const QJsonObject p = r.json[QStringLiteral("ports")].toArray().first().toObject();
    EXPECT_EQ(p[QStringLiteral("state")], QJsonValue(QStringLiteral("permissionDenied")));
    EXPECT_FALSE(p[QStringLiteral("group")].toString().isEmpty()) << r.out;
    EXPECT_TRUE(p[QStringLiteral("stateText")].toString().contains(QStringLiteral("sólo root")))
        << r.out;
}

// The printer's line goes away in the middle of the reply: the request ends at
// once, and the JSON and the trace say the line was hung up.
TEST(Razones, UnaLineaCortadaSeDice) {
    sim::SimuladorEnHilo impresora(Con(Escenario::Desaparece));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    const Resultado r = Correr({"numeros", "1", "2", "--puerto", dispositivo, "--json", "--traza"});
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.json[QStringLiteral("failure")], QJsonValue(QStringLiteral("hungUp"))) << r.out;
    EXPECT_NE(r.err.find("la línea se cortó"), std::string::npos) << r.err;
}

// Whatever the line sends, a request ends, and says why: a device that talks
// on its own stretches the first stage ten seconds at most, a flood the same,
// busy notices without end stop at --espera-maxima.
struct CasoSinFin {
    const char* nombre;
    Escenario escenario;
    std::vector<std::string> opciones;
    const char* motivo;
    double desde, hasta;  // the program's seconds it takes
    double escala = kEscala;
};

void PrintTo(const CasoSinFin& c, std::ostream* os) {
    *os << c.nombre;
}

class LineaSinFin : public ::testing::TestWithParam<CasoSinFin> {};

TEST_P(LineaSinFin, ElPedidoTerminaYDicePorQue) {
    const CasoSinFin& c = GetParam();
    sim::SimuladorEnHilo impresora(Con(c.escenario));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    std::vector<std::string> args{"numeros", "1", "2", "--puerto", dispositivo, "--json"};
    args.insert(args.end(), c.opciones.begin(), c.opciones.end());
    const Resultado r = Correr(args, {}, c.escala);
    EXPECT_EQ(r.codigo, 2) << r.err;
    EXPECT_EQ(r.json[QStringLiteral("ok")], QJsonValue(false));
    EXPECT_EQ(r.json[QStringLiteral("failure")].toString().toStdString(), c.motivo) << r.out;
    EXPECT_GE(r.segundos, c.desde);
    EXPECT_LT(r.segundos, c.hasta);
    EXPECT_EQ(impresora.Tramas(), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, LineaSinFin,
                         ::testing::Values(
                             // Ten seconds of stage, ten of stretch at most, a half of rounding.
                             CasoSinFin{
                                 "Charlatan", Escenario::Charlatan, {}, "timeout", 9.5, 21.5},
                             CasoSinFin{"CharlatanConEsperaMaxima",
                                        Escenario::Charlatan,
                                        {"--espera-maxima", "5"},
                                        "maxWait",
                                        4.9,
                                        7.0},
                             // Each emptying of the input may add its second.
                             CasoSinFin{"Inunda", Escenario::Inunda, {}, "timeout", 9.5, 25.0},
                             CasoSinFin{"InundaConEsperaMaxima",
                                        Escenario::Inunda,
                                        {"--espera-maxima", "5"},
                                        "maxWait",
                                        4.9,
                                        8.0},
                             CasoSinFin{"OcupadaSinFin",
                                        Escenario::OcupadoSinFin,
                                        {"--espera-maxima", "4"},
                                        "maxWait",
                                        3.9,
                                        6.0,
                                        kEscalaOcupada}),
                         [](const auto& p) { return std::string(p.param.nombre); });

// A status word that is not four hex digits fails the exchange: code 2, the
// reason in the JSON, and the log says error-comunicacion, never aceptado.
TEST(Razones, UnEstadoIlegibleNoSeAcepta) {
    QTemporaryDir carpeta;
    const std::string log = carpeta.filePath(QStringLiteral("cierres.log")).toStdString();
    const std::vector<std::pair<std::string, std::string>> estados = {
        {"0600", ""}, {"0600", "ZZZZ"}, {"0600", "18000"}, {"0600", " 800"}, {"", "0600"}};
    for (const auto& [deImpresora, fiscal] : estados) {
        SCOPED_TRACE("\"" + deImpresora + "\" \"" + fiscal + "\"");
        sim::Opciones o;
        o.estadoImpresora = deImpresora;
        o.estadoFiscal = fiscal;
        sim::SimuladorEnHilo impresora(o);
        const std::string dispositivo = impresora.Iniciar();
        ASSERT_FALSE(dispositivo.empty());
        const Resultado r =
            Correr({"numeros", "1", "2", "--puerto", dispositivo, "--json", "--registro", log});
        EXPECT_EQ(r.codigo, 2) << r.err;
        EXPECT_EQ(r.json[QStringLiteral("ok")], QJsonValue(false));
        EXPECT_EQ(r.json[QStringLiteral("failure")], QJsonValue(QStringLiteral("badStatus")))
            << r.out;
        // The words as they came, not emptied: a technician sees what was sent.
        EXPECT_EQ(r.json[QStringLiteral("printerStatus")], QJsonValue(QLatin1String(deImpresora)))
            << r.out;
        EXPECT_EQ(r.json[QStringLiteral("fiscalStatus")], QJsonValue(QLatin1String(fiscal)))
            << r.out;
        EXPECT_EQ(impresora.Tramas(), 1);
    }
    QFile archivo(QString::fromStdString(log));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = archivo.readAll().trimmed().split('\n');
    ASSERT_EQ(lineas.size(), static_cast<qsizetype>(estados.size()));
    for (const QByteArray& linea : lineas) {
        const QJsonObject registro = QJsonDocument::fromJson(linea).object();
        EXPECT_EQ(registro[QStringLiteral("result")],
                  QJsonValue(QStringLiteral("error-comunicacion")))
            << linea.toStdString();
        EXPECT_EQ(registro[QStringLiteral("failure")], QJsonValue(QStringLiteral("badStatus")));
    }
    EXPECT_EQ(QJsonDocument::fromJson(lineas[1]).object()[QStringLiteral("fiscalStatus")],
              QJsonValue(QStringLiteral("ZZZZ")));
}

// The same through the network: a peer that floods, one that drips busy
// notices, each ends with its reason.
TEST(Red, UnPeerQueNoContestaTerminaYDicePorQue) {
    struct Caso {
        const char* nombre;
        prueba::PeerTcp::Modo modo;
        std::vector<std::string> opciones;
        const char* motivo;
        double desde, hasta;
        double escala = kEscala;
    };
    for (const Caso& c : {Caso{"inunda", prueba::PeerTcp::Modo::Inunda, {}, "timeout", 9.5, 25.0},
                          Caso{"inunda con espera maxima",
                               prueba::PeerTcp::Modo::Inunda,
                               {"--espera-maxima", "5"},
                               "maxWait",
                               4.9,
                               8.0},
                          Caso{"gotea DC2",
                               prueba::PeerTcp::Modo::GoteaDc2,
                               {"--espera-maxima", "4"},
                               "maxWait",
                               3.9,
                               6.0,
                               kEscalaOcupada}}) {
        SCOPED_TRACE(c.nombre);
        prueba::PeerTcp peer(c.modo);
        std::vector<std::string> args{"numeros", "1", "2", "--puerto", peer.Direccion(), "--json"};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        const Resultado r = Correr(args, {}, c.escala);
        EXPECT_EQ(r.codigo, 2) << r.err;
        EXPECT_EQ(r.json[QStringLiteral("failure")].toString().toStdString(), c.motivo) << r.out;
        EXPECT_GE(r.segundos, c.desde);
        EXPECT_LT(r.segundos, c.hasta);
        EXPECT_EQ(peer.Tramas(), 1);
    }
}

// A peer that goes quiet and then closes: the request and the check end when
// the connection goes, far before their deadlines (clock at its own pace here,
// so the ten seconds are real and the 0.3 s of silence too).
TEST(Red, UnPeerQueCallaYCierraTerminaAlCerrar) {
    prueba::PeerTcp peer(prueba::PeerTcp::Modo::CallaYCierra);
    const Resultado r =
        Correr({"numeros", "1", "2", "--puerto", peer.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(r.codigo, 2) << r.err;
    EXPECT_EQ(r.json[QStringLiteral("failure")], QJsonValue(QStringLiteral("hungUp"))) << r.out;
    EXPECT_GE(r.segundos, prueba::PeerTcp::kSilencioAntesDeCerrar / 1000.0 - 0.05);
    EXPECT_LT(r.segundos, 3.0);  // the stage's deadline is 9.5 s away at least

    const Resultado p = Correr({"probar", "--puerto", peer.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(p.codigo, 2) << p.err;
    EXPECT_EQ(p.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("hungUp"))) << p.out;
    EXPECT_LT(p.segundos, 2.0);  // the check's own three seconds not waited out
    EXPECT_EQ(peer.Tramas(), 2);
}

// A printer that answers with a status that cannot be read answered: the check
// says so with its own verdict, and shows the words as they came.
TEST(Probar, UnEstadoIlegibleEsSuPropioVeredicto) {
    sim::Opciones o = Con(Escenario::Normal);
    o.estadoFiscal = "ZZZZ";
    sim::SimuladorEnHilo impresora(o);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    const Resultado r = Correr({"probar", "--puerto", dispositivo, "--json"});
    EXPECT_EQ(r.codigo, 2) << r.err;
    EXPECT_EQ(r.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("badStatus"))) << r.out;
    EXPECT_EQ(r.json[QStringLiteral("printerStatus")], QJsonValue(QStringLiteral("0600")));
    EXPECT_EQ(r.json[QStringLiteral("fiscalStatus")], QJsonValue(QStringLiteral("ZZZZ")));
    const std::string texto = r.json[QStringLiteral("text")].toString().toStdString();
    EXPECT_NE(texto.find("la impresora respondió"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("la velocidad"), std::string::npos) << texto;
    EXPECT_EQ(impresora.Tramas(), 1);
}

// ser2net in front of a device that is not there: it writes why and closes. The
// check shows what it wrote, soon, as its own verdict.
TEST(Red, ElServidorQueNoAbreSuPuertoDiceQuePasa) {
    if (prueba::Ser2net::Programa().isEmpty())
        GTEST_SKIP() << "ser2net no está instalado: scripts/dependencias.sh lo instala";
    prueba::Ser2net servidor("/dev/cotelor-ser2net-no-existe");
    ASSERT_TRUE(servidor.Iniciar()) << servidor.Error();
    const Resultado r = Correr({"probar", "--puerto", servidor.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(r.codigo, 2) << r.err;
    EXPECT_EQ(r.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("serverMessage")))
        << r.out;
    const QString dicho = r.json[QStringLiteral("serverText")].toString();
    EXPECT_TRUE(dicho.contains(QStringLiteral("open failure"), Qt::CaseInsensitive)) << r.out;
    EXPECT_FALSE(dicho.contains(QLatin1Char('\n')) || dicho.contains(QLatin1Char('\r')));
    EXPECT_TRUE(r.json[QStringLiteral("text")].toString().contains(dicho)) << r.out;
    EXPECT_LT(r.segundos, 2.0);

    const Resultado texto = Correr({"probar", "--puerto", servidor.Direccion()}, {}, 1.0);
    EXPECT_NE(texto.err.find(dicho.toStdString()), std::string::npos) << texto.err;
}

// Peers that close: at once, before any frame (the check's own verdict, and a
// request that says why it failed), or in the middle of the answer.
TEST(Red, UnPeerQueCierraDiceQuePaso) {
    prueba::PeerTcp alAceptar(prueba::PeerTcp::Modo::CierraAlAceptar);
    const Resultado p = Correr({"probar", "--puerto", alAceptar.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(p.codigo, 2) << p.err;
    EXPECT_EQ(p.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("hungUp"))) << p.out;
    EXPECT_TRUE(p.json[QStringLiteral("text")].toString().contains(
        QStringLiteral("aceptó la conexión y la cerró sin contestar")))
        << p.out;
    EXPECT_LT(p.segundos, 2.0);

    // Whether the frame left before the close was seen is the network's timing:
    // either way the request says what happened.
    const Resultado r =
        Correr({"numeros", "1", "2", "--puerto", alAceptar.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(r.codigo, 2) << r.err;
    const QString fallo = r.json[QStringLiteral("failure")].toString();
    EXPECT_TRUE(fallo == QStringLiteral("hungUp") || fallo == QStringLiteral("notSent")) << r.out;
    if (fallo == QStringLiteral("notSent")) {
        EXPECT_EQ(r.json[QStringLiteral("failureText")],
                  QJsonValue(QStringLiteral("el equipo de la red cerró la conexión antes de que "
                                            "saliera")))
            << r.out;
    }
    EXPECT_LT(r.segundos, 2.0);

    prueba::PeerTcp aMitad(prueba::PeerTcp::Modo::CuelgaAMitad);
    const Resultado m = Correr({"probar", "--puerto", aMitad.Direccion(), "--json"}, {}, 1.0);
    EXPECT_EQ(m.json[QStringLiteral("verdict")], QJsonValue(QStringLiteral("cutOff"))) << m.out;
    EXPECT_EQ(aMitad.Tramas(), 1);
}

// A frame that does not go out always says why: in failureText and on stderr,
// for a request and for the check.
TEST(Razones, LaTramaQueNoSaleDicePorQue) {
    const std::string noTomada = "el puerto abierto no la tomó";
    for (const std::string& orden : {std::string("numeros"), std::string("probar")}) {
        SCOPED_TRACE(orden);
        std::vector<std::string> args{orden};
        if (orden == "numeros") args.insert(args.end(), {"1", "2"});
        args.insert(args.end(), {"--puerto", "/dev/cotelor-no-escribe"});
        for (const bool json : {true, false}) {
            EntornoCli entorno{std::tmpfile(), std::tmpfile(), kEscala};
            entorno.crearPuerto = [](const DireccionPuerto&) -> std::unique_ptr<PuertoSerie> {
                auto puerto = std::make_unique<prueba::PuertoFalso>();
                puerto->escrituraFalla = true;
                return puerto;
            };
            std::vector<std::string> conJson = args;
            if (json) conJson.push_back("--json");
            EXPECT_EQ(Principal(conJson, entorno), 2);
            const std::string out = Contenido(entorno.salida);
            const std::string err = Contenido(entorno.errores);
            if (!json) {
                EXPECT_NE(err.find(orden == "probar" ? "la trama no salió: " + noTomada
                                                     : "La trama no salió: " + noTomada),
                          std::string::npos)
                    << err;
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
            const QString clave =
                orden == "probar" ? QStringLiteral("verdict") : QStringLiteral("failure");
            EXPECT_EQ(o[clave], QJsonValue(QStringLiteral("notSent"))) << out;
            EXPECT_TRUE(o[QStringLiteral("failureText")].toString().startsWith(
                QString::fromStdString(noTomada)))
                << out;
        }
    }
    // A port that did not open: the open's own reason.
    const Resultado r =
        Correr({"numeros", "1", "2", "--puerto", "/dev/cotelor-razones-no-existe", "--json"});
    EXPECT_EQ(r.json[QStringLiteral("failure")], QJsonValue(QStringLiteral("notSent")));
    EXPECT_EQ(r.json[QStringLiteral("failureText")],
              QJsonValue(QStringLiteral("el puerto no se pudo abrir: no existe")))
        << r.out;
}

// On a terminal the wait is drawn as it goes; a line that hangs up still ends
// it at once, not at the stage's deadline ten seconds on, and the line drawn is
// cleared. Real time and a real pseudo-terminal for both ends.
TEST(Razones, EnUnaTerminalUnaLineaCortadaTerminaEnseguida) {
    sim::SimuladorEnHilo impresora(Con(Escenario::Desaparece));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    prueba::Pty terminal;
    ASSERT_FALSE(terminal.Esclavo().empty());
    std::FILE* pantalla = std::fopen(terminal.Esclavo().c_str(), "w");
    ASSERT_NE(pantalla, nullptr);
    EntornoCli entorno{std::tmpfile(), pantalla, 1.0};
    QElapsedTimer reloj;
    reloj.start();
    const int codigo = Principal({"numeros", "1", "2", "--puerto", dispositivo}, entorno);
    const qint64 ms = reloj.elapsed();
    std::fclose(pantalla);
    const std::string visto = terminal.Leer(1 << 16, std::chrono::milliseconds(300));
    EXPECT_EQ(codigo, 2);
    EXPECT_LT(ms, 3000) << "the wait went on after the line hung up";
    EXPECT_NE(visto.find("Esperando la respuesta de la impresora"), std::string::npos) << visto;
    // Cleared before the boxes: what follows the last clearing is no waiting line.
    const std::size_t borrado = visto.rfind("\r\x1b[K");
    ASSERT_NE(borrado, std::string::npos) << visto;
    EXPECT_EQ(visto.find("Esperando", borrado), std::string::npos) << visto;
    EXPECT_EQ(impresora.Tramas(), 1);
}

// With --silencioso a request that goes well writes nothing at all (cron mails
// only failures); one that fails still says why.
TEST(Razones, SilenciosoNoEscribeNadaSiSaleBien) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // A pseudo-terminal does not take 7 bits with parity: normally a warning.
    const Resultado bien =
        Correr({"numeros", "1", "2", "--puerto", dispositivo, "-q", "--parametros", "9600,e,7,1"});
    EXPECT_EQ(bien.codigo, 0);
    EXPECT_EQ(bien.out, "");
    EXPECT_EQ(bien.err, "");
    const Resultado mal =
        Correr({"numeros", "1", "2", "--puerto", "/dev/cotelor-q", "--silencioso"});
    EXPECT_EQ(mal.codigo, 2);
    EXPECT_NE(mal.err.find("no existe"), std::string::npos) << mal.err;
}

// How each date was read, in the JSON and the trace, so a form read the other
// way round is seen.
TEST(Razones, ComoSeLeyoCadaFecha) {
    sim::SimuladorEnHilo impresora;
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    const Resultado r =
        Correr({"fechas", "5/3/21", "2021-03-31", "--puerto", dispositivo, "--json", "--traza"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    const QJsonObject desde = r.json[QStringLiteral("fromDate")].toObject();
    EXPECT_EQ(desde[QStringLiteral("text")], QJsonValue(QStringLiteral("5/3/21")));
    EXPECT_EQ(desde[QStringLiteral("day")], QJsonValue(5));
    EXPECT_EQ(desde[QStringLiteral("month")], QJsonValue(3));
    EXPECT_EQ(desde[QStringLiteral("year")], QJsonValue(2021));
    EXPECT_NE(r.err.find("«Desde» \"5/3/21\" se leyó como 5 de marzo de 2021 (210305)"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace cotelor
