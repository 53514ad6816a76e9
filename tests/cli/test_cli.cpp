// cotelor-cli as a user runs it, against the simulated printer on a real
// pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "ProgramaCli.h"
#include "cli/Principal.h"
#include "fiscal/shared/pfMensajes.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"
#include "support/NombreEstable.h"
#include "support/PeerTcp.h"
#include "support/ProgramaConNombre.h"
#include "support/Pty.h"

namespace cotelor {
namespace {

using sim::Escenario;
using sim::Opciones;

// The program's code run in this process, its clock `escala` times faster.
Salida CorrerAqui(const std::vector<std::string>& args, double escala) {
    // Two temporary files take what the program writes to its standard output and error, so both
    // can be read back after Principal returns. Contenido rewinds and closes each one, so each
    // file is read exactly once, below.
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), escala};
    QElapsedTimer t;
    t.start();
    Salida s;
    // Principal returns the exit status itself. No process is involved, so the -1 of a run stopped
    // at the 30-second limit can never come from this path.
    s.codigo = Principal(args, entorno);
    // The time is taken before the two files are read, so reading them back does not count toward
    // the program's own time.
    s.ms = t.elapsed();
    // After this call entorno.salida is closed and must not be touched again; the same holds for
    // entorno.errores on the next line.
    s.out = Contenido(entorno.salida);
    s.err = Contenido(entorno.errores);
    return s;
}

// Converts the arguments for Correr with fromStdString, which reads each one as UTF-8, so accented
// values and «» pass through unchanged.
QStringList Lista(const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v) l << QString::fromStdString(s);
    return l;
}

// A box as the command line writes it: title, text with each CR as a line
// break, a blank line.
std::string EnConsola(const std::string& titulo, const std::string& texto) {
    // Works on a copy: every CR in the message becomes a line break. For example, titulo "T" and
    // texto "a\rb" give "T\na\nb\n\n".
    std::string lineas = texto;
    for (char& c : lineas)
        if (c == '\r') c = '\n';
    // The box ends with two line breaks: one closes the text and one leaves the blank line that
    // separates it from the next box.
    return titulo + "\n" + lineas + "\n\n";
}

// The two boxes of a failed command, up to the printer's status word.
const std::string kCajasFallo = EnConsola(kTituloImpresoraFiscal, kMsgComandoIncorrecto) +
                                kTituloEstado + "\n" + kEtiquetaEstadoImpresora;
// The application's summary box, as it appears on stderr after a failure. Several tests below look
// for it as an exact substring.
const std::string kCajaResumen = EnConsola(kTituloAplicacion, kMsgResumenFallo);

// One row of the table. It gives the simulated printer's behaviour, the words after --puerto, the
// expected exit status, the texts stderr must contain and the number of frames the simulator must
// receive.
struct CasoCli {
    const char* nombre;
    Opciones impresora;
    std::vector<std::string> args;  // after --puerto with the simulator's device
    // The exit status the run must end with. Across the rows, 0 is a success, 1 a fiscal error, 2
    // a protocol or line failure, and 64 a refused argument or value.
    int salida;
    // Each text is searched for anywhere in stderr, so neither the order of these texts nor their
    // position is checked.
    std::vector<std::string> enStderr;
    // Also decides how the row runs: above zero it starts the real program, at zero it runs
    // Principal in this process.
    int tramas;
};

// gtest prints a test parameter in its names and failure messages; printing only the row's name
// keeps those short and readable.
void PrintTo(const CasoCli& c, std::ostream* os) {
    *os << c.nombre;
}

// Builds the simulator's options. Both status words default to "0600", the value most rows expect
// back. segundosOcupado is set to 1.0 here, and the terminal tests below raise it.
Opciones Con(Escenario e, std::string impresora = "0600", std::string fiscal = "0600") {
    // Starts from the simulator's own default options; only the four fields set below are changed.
    Opciones o;
    o.escenario = e;
    o.estadoImpresora = std::move(impresora);
    o.estadoFiscal = std::move(fiscal);
    o.segundosOcupado = 1.0;
    return o;
}

// Carries no state of its own; each row of the table is one instance of Tabla.
class CliTest : public ::testing::TestWithParam<CasoCli> {};

TEST_P(CliTest, Tabla) {
    // GetParam returns the row this instance was created with, one per entry of the table below.
    const CasoCli& c = GetParam();
    // Each row gets its own simulator thread, so the frame count checked at the end belongs to
    // that row alone.
    sim::SimuladorEnHilo impresora(c.impresora);
    const std::string dispositivo = impresora.Iniciar();
    // An empty device name means the simulator did not start; Error() gives the reason.
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();

    // Rows that put a frame on the wire run the program itself; the ones that
    // stop at the arguments or values run its code in this process.
    std::vector<std::string> args{"--puerto", dispositivo};
    // The row's words follow the port. Options such as "--" and empty values therefore reach the
    // parser after --puerto.
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Rows that send a frame run the built binary in its own process. Rows that expect no frame
    // run Principal here at normal speed (escala 1.0), which is faster and still checks the same
    // messages.
    const Salida s = c.tramas > 0 ? Correr(Lista(args)) : CorrerAqui(args, 1.0);

    // On a wrong status, the program's stderr is printed to help find the cause.
    EXPECT_EQ(s.codigo, c.salida) << s.err;
    // Every expected text must appear somewhere in stderr; a missing one prints the whole stderr
    // after the text.
    for (const std::string& texto : c.enStderr)
        EXPECT_NE(s.err.find(texto), std::string::npos) << "falta «" << texto << "» en:\n" << s.err;
    // Tramas is the number of frames the simulator received. For every refused argument it must
    // stay 0, showing that nothing reached the line.
    EXPECT_EQ(impresora.Tramas(), c.tramas);
}

// Each row's nombre becomes its test name. In NumeroZNegativo the "--" ends the options, so "-7"
// is read as a value and refused as a Z number rather than as an unknown option. In PorFechasIso
// both dates are spelled differently yet both fields of the frame are identical. "--resumido"
// turns the last field from D to T.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliTest,
    ::testing::Values(
        CasoCli{"PorFechas",
                Con(Escenario::Normal),
                {"fechas", "1/3/2021", " 31/03/2021", "--traza"},
                0,
                // 0x3A, FS 210301, FS 210331, FS D
                {"3A 1C FS 32 31 30 33 30 31 1C FS 32 31 30 33 33 31 1C FS 44 03 ETX"},
                1},
        CasoCli{"PorFechasIso",
                Con(Escenario::Normal),
                {"fechas", "2005-03-05", "5/3/05", "--traza", "--resumido"},
                0,
                {"3A 1C FS 30 35 30 33 30 35 1C FS 30 35 30 33 30 35 1C FS 54 03 ETX"},
                1},
        CasoCli{"PorNumerosResumido",
                Con(Escenario::Normal),
                {"numeros", "12", "345", "--resumido", "--traza"},
                0,
                {"3B 1C FS 31 32 1C FS 33 34 35 1C FS 54 03 ETX", "recibido (18 bytes): 02 STX"},
                1},
        CasoCli{"NumeroZDeCuatroCifras",
                Con(Escenario::Normal),
                {"numeros", "0001", "9999", "--traza"},
                0,
                {"3B 1C FS 30 30 30 31 1C FS 39 39 39 39 1C FS 44 03 ETX"},
                1},
        // A Z number the printer would not get as written is refused: nothing goes out.
        CasoCli{"NumeroZDeCincoCifras",
                Con(Escenario::Normal),
                {"numeros", "12345", "12399"},
                64,
                {"«Desde» tiene más de 4 caracteres (\"12345\"): la impresora toma sólo 4"},
                0},
        CasoCli{"NumeroZNegativo",
                Con(Escenario::Normal),
                {"numeros", "--", "1", "-7"},
                64,
                {"«Hasta» no es un número de cierre Z: \"-7\""},
                0},
        CasoCli{"NumeroZConLetras",
                Con(Escenario::Normal),
                {"numeros", "1a", "2"},
                64,
                {"«Desde» no es un número de cierre Z"},
                0},
        CasoCli{"NumeroZVacio",
                Con(Escenario::Normal),
                {"numeros", "1", ""},
                64,
                {"«Hasta» no es un número de cierre Z: \"\""},
                0},
        CasoCli{"ErrorFiscal",
                Con(Escenario::Normal, "0600", "8000"),
                {"numeros", "1", "2"},
                1,
                {kCajasFallo + "0600\n" + kEtiquetaEstadoFiscal + "8000\n\n"},
                1},
        CasoCli{"ImpresoraConBit15PasaElControl",
                Con(Escenario::Normal, "C080", "0000"),
                {"numeros", "1", "2"},
                0,
                {},
                1},
        CasoCli{"Nak",
                Con(Escenario::Nak),
                {"numeros", "1", "2"},
                2,
                {EnConsola(kTituloResultado, kMsgErrorProtocolo),
                 kCajasFallo + "\n" + kEtiquetaEstadoFiscal + "\n\n"},
                1},
        CasoCli{"ChecksumErroneo",
                Con(Escenario::ChecksumErroneo),
                {"numeros", "1", "2"},
                2,
                {kMsgErrorProtocolo},
                1},
        CasoCli{
            "Ocupado", Con(Escenario::Ocupado), {"numeros", "1", "2", "--traza"}, 0, {"12 DC2"}, 1},
        CasoCli{"DesdeNoEsFecha",
                Con(Escenario::Normal),
                {"fechas", "31/02/2021", "1/3/2021"},
                64,
                {"«Desde» no tiene una fecha válida (\"31/02/2021\")"},
                0},
        CasoCli{"HastaVacio",
                Con(Escenario::Normal),
                {"fechas", "1/3/2021", ""},
                64,
                {"«Hasta» está vacío. Escriba la fecha como"},
                0},
        CasoCli{"SinValores", Con(Escenario::Normal), {"fechas"}, 64, {"DESDE y HASTA"}, 0},
        CasoCli{"ComandoDesconocido",
                Con(Escenario::Normal),
                {"informe", "1", "2"},
                64,
                {"Comando desconocido: informe", "--help"},
                0},
        CasoCli{"OpcionDesconocida",
                Con(Escenario::Normal),
                {"numeros", "1", "2", "--rapido"},
                64,
                {"Opción desconocida: --rapido"},
                0},
        CasoCli{"PuertoYSimulador",
                Con(Escenario::Normal),
                {"numeros", "1", "2", "--simulador"},
                64,
                {"no pueden usarse juntas"},
                0},
        CasoCli{"ParametrosRechazados",
                Con(Escenario::Normal),
                {"numeros", "1", "2", "--parametros", "9600,x,8,1"},
                0,
                {"Aviso: parámetros de línea rechazados"},
                1},
        // A pseudo-terminal opens with any settings and keeps 8 bits without parity.
        CasoCli{"ParametrosQueLaLineaNoToma",
                Con(Escenario::Normal),
                {"numeros", "1", "2", "--parametros", "9600,e,7,1"},
                0,
                {"Aviso: la línea no toma los parámetros \"9600,e,7,1\"; siguen \"9600,n,8,1\""},
                1},
        // A month replaces DESDE and HASTA: 0x3A, FS 240201, FS 240229, FS D.
        CasoCli{"MesDeFebreroBisiesto",
                Con(Escenario::Normal),
                {"fechas", "--mes", "2024-02", "--traza"},
                0,
                {"3A 1C FS 32 34 30 32 30 31 1C FS 32 34 30 32 32 39 1C FS 44 03 ETX"},
                1},
        CasoCli{"MesConDesdeYHasta",
                Con(Escenario::Normal),
                {"fechas", "1/2/2024", "29/2/2024", "--mes", "2024-02"},
                64,
                {"--mes reemplaza a DESDE y HASTA"},
                0},
        CasoCli{"MesAnteriorConDesde",
                Con(Escenario::Normal),
                {"fechas", "1/2/2024", "--mes-anterior"},
                64,
                {"--mes-anterior reemplaza a DESDE y HASTA"},
                0},
        CasoCli{"MesYMesAnterior",
                Con(Escenario::Normal),
                {"fechas", "--mes", "2024-02", "--mes-anterior"},
                64,
                {"--mes y --mes-anterior no pueden usarse juntas"},
                0},
        CasoCli{"MesConNumeros",
                Con(Escenario::Normal),
                {"numeros", "--mes-anterior"},
                64,
                {"--mes-anterior sólo vale con el comando fechas"},
                0},
        CasoCli{"MesTrece",
                Con(Escenario::Normal),
                {"fechas", "--mes", "2024-13"},
                64,
                {"--mes espera un mes como AAAA-MM"},
                0},
        // The printer keeps two digits of the year: another century is refused.
        CasoCli{"AnioFueraDeRango",
                Con(Escenario::Normal),
                {"fechas", "01/03/2201", "31/03/2201"},
                64,
                {"«Desde» tiene un año fuera de 2000 a 2099", "\"01/03/2201\""},
                0},
        CasoCli{"MesDeOtroSiglo",
                Con(Escenario::Normal),
                {"fechas", "--mes", "2100-02"},
                64,
                {"--mes tiene un año fuera de 2000 a 2099 (\"2100-02\")"},
                0},
        CasoCli{"MesSinCero",
                Con(Escenario::Normal),
                {"fechas", "--mes", "2024-2"},
                64,
                {"--mes espera un mes como AAAA-MM"},
                0}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Runs in this process because only there can the program's clock be sped up. That is what lets a
// ten-second wait be checked in about a tenth of a second.
TEST(Cli, SilencioTerminaEnElPlazoConElCambioDeComunicacion) {
    // With the Silencio scenario the program can only end through its own deadline, as the timing
    // checks below show.
    sim::SimuladorEnHilo impresora(Con(Escenario::Silencio));
    const std::string dispositivo = impresora.Iniciar();
    // An empty name means the simulated printer could not start, so nothing below could run.
    ASSERT_FALSE(dispositivo.empty());
    constexpr double kEscala = 100;  // the ten-second deadline lasts a tenth of a second
    const Salida s =
        CorrerAqui({"fechas", "2021-03-01", "2021-03-31", "--puerto", dispositivo}, kEscala);
    // A printer that never answers ends with status 2, the same status the table gives to protocol
    // failures.
    EXPECT_EQ(s.codigo, 2);
    for (const std::string& texto :
         {EnConsola(kTituloResultado, kMsgErrorComunicacion), kCajaResumen,
          kCajasFallo + "\n" + kEtiquetaEstadoFiscal + "\n\n"})
        EXPECT_NE(s.err.find(texto), std::string::npos) << "falta «" << texto << "» en:\n" << s.err;
    // 9.5 seconds divided by 100 is 95 ms, and 5 more are taken off for timer slack, so the run
    // must last at least 90 ms. A run that gave up well before the scaled deadline fails here.
    EXPECT_GE(s.ms, static_cast<qint64>(9.5 / kEscala * 1000) - 5);
    // 3000 ms is far below ten real seconds, so passing this check shows the scaling reached the
    // deadline.
    EXPECT_LT(s.ms, 3000);
    // Exactly one frame: the program sends the request once and does not repeat it while waiting.
    EXPECT_EQ(impresora.Tramas(), 1);
}

// One JSON case. ok and salida are the expected "ok" and "exitCode" fields. The last two are the
// status words expected in "printerStatus" and "fiscalStatus".
struct CasoJson {
    const char* nombre;
    Opciones impresora;
    bool ok;
    int salida;
    const char* impresoraEsperada;
    const char* fiscalEsperado;
};

// Prints only the case's name in gtest's test names and failure messages.
void PrintTo(const CasoJson& c, std::ostream* os) {
    *os << c.nombre;
}

// Carries no state of its own; each CasoJson row is one instance of UnObjetoEnStdout.
class CliJsonTest : public ::testing::TestWithParam<CasoJson> {};

// The same request, numbers 1 to 9, under three printer behaviours; stdout must be one JSON object
// describing the outcome.
TEST_P(CliJsonTest, UnObjetoEnStdout) {
    const CasoJson& c = GetParam();
    // A separate simulator per case keeps each case's reply independent of the others.
    sim::SimuladorEnHilo impresora(c.impresora);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // Starts the real program with --json, so stdout carries only the JSON and the messages go to
    // stderr.
    const Salida s = Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("9"),
                             QStringLiteral("--json"), QStringLiteral("--puerto"),
                             QString::fromStdString(dispositivo)});
    // The status is checked before parsing, so a wrong status is still reported when the JSON is
    // broken.
    EXPECT_EQ(s.codigo, c.salida);
    // Filled in by fromJson; NoError means the whole of stdout parsed as one document.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(s.out), &error);
    // fromJson also reports text left over after the document, so this fails if anything besides
    // the object was printed to stdout.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << s.out;
    // Asserted rather than expected, so none of the field lookups below run on an empty object.
    ASSERT_TRUE(doc.isObject()) << s.out;
    const QJsonObject o = doc.object();
    // "ok" and "exitCode" agree with the real exit status in every case.
    EXPECT_EQ(o[QStringLiteral("ok")], QJsonValue(c.ok));
    EXPECT_EQ(o[QStringLiteral("exitCode")], QJsonValue(c.salida));
    EXPECT_EQ(o[QStringLiteral("command")], QJsonValue(QStringLiteral("numeros")));
    // Each value of the request in its own field.
    EXPECT_EQ(o[QStringLiteral("from")], QJsonValue(QStringLiteral("1")));
    EXPECT_EQ(o[QStringLiteral("to")], QJsonValue(QStringLiteral("9")));
    // Without --resumido the type field is "D"; with it, the tests expect "T".
    EXPECT_EQ(o[QStringLiteral("type")], QJsonValue(QStringLiteral("D")));
    // QLatin1String turns the case's expected text into a JSON string, for an exact comparison.
    EXPECT_EQ(o[QStringLiteral("printerStatus")], QJsonValue(QLatin1String(c.impresoraEsperada)));
    EXPECT_EQ(o[QStringLiteral("fiscalStatus")], QJsonValue(QLatin1String(c.fiscalEsperado)));
}

// A NAK gets no status words back, so both fields are expected to be empty strings rather than
// missing.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliJsonTest,
    ::testing::Values(CasoJson{"Aceptado", Con(Escenario::Normal), true, 0, "0600", "0600"},
                      CasoJson{"ErrorFiscal", Con(Escenario::Normal, "0000", "8000"), false, 1,
                               "0000", "8000"},
                      CasoJson{"Nak", Con(Escenario::Nak), false, 2, "", ""}),
    [](const auto& p) { return std::string(p.param.nombre); });

// The JSON shows the values as they went on the line, not as typed.
TEST(Cli, ElJsonMuestraLoQueSalioPorLaLinea) {
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // Two spellings of a date in one request: "5/3/2021" must become "210305" and "2021-03-31"
    // must become "210331". --resumido turns the type into "T".
    const Salida s =
        Correr({QStringLiteral("fechas"), QStringLiteral("5/3/2021"), QStringLiteral("2021-03-31"),
                QStringLiteral("--resumido"), QStringLiteral("--json"), QStringLiteral("--puerto"),
                QString::fromStdString(dispositivo)});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // No parse check here: if stdout is not an object, the empty object fails each field check
    // below.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    EXPECT_EQ(o[QStringLiteral("from")], QJsonValue(QStringLiteral("210305")));
    EXPECT_EQ(o[QStringLiteral("to")], QJsonValue(QStringLiteral("210331")));
    EXPECT_EQ(o[QStringLiteral("type")], QJsonValue(QStringLiteral("T")));
}

// The pseudo-terminal's slave told it is `columnas` wide, as a terminal
// window tells its programs.
void Ancho(const prueba::Pty& terminal, unsigned short columnas) {
    // Opens the slave with O_NOCTTY so the test process does not take it as its controlling
    // terminal. The size set through this descriptor is what the program later reads from its
    // stderr.
    const int fd = open(terminal.Esclavo().c_str(), O_RDWR | O_NOCTTY);
    // Starts zeroed, so the two pixel fields of the size stay 0 and only rows and columns are set.
    winsize medidas{};
    medidas.ws_row = 24;
    // A columnas of 0 leaves the width unknown, as a terminal that does not report its size.
    medidas.ws_col = columnas;
    // TIOCSWINSZ stores the size in the pseudo-terminal itself, so it stays in place after this
    // descriptor is closed.
    EXPECT_EQ(ioctl(fd, TIOCSWINSZ, &medidas), 0);
    close(fd);
}

// A person at a terminal sees the request waiting: one line rewritten in place
// that counts the seconds and says the printer is busy, never wider than the
// terminal; a pipe, --json, -q and --traza (which shows every byte itself)
// get none of it.
TEST(Cli, EnUnaTerminalDiceQueEspera) {
    // The Ocupado scenario keeps the printer busy long enough for the waiting line to be drawn.
    Opciones o = Con(Escenario::Ocupado);
    // 1.5 seconds of busy printer gives the program time to redraw the line more than once.
    o.segundosOcupado = 1.5;
    // One simulator serves all five runs below; each run sends one request to the same device.
    sim::SimuladorEnHilo impresora(o);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    // The start of the waiting line's text; the plain run must show it, and the others must not
    // contain "Esperando".
    const std::string espera = "Esperando la respuesta de la impresora";

    // Four runs: without options, then with --json, -q and --traza. Only the first is expected to
    // draw the waiting line.
    for (const QStringList& extra :
         {QStringList{}, QStringList{QStringLiteral("--json")}, QStringList{QStringLiteral("-q")},
          QStringList{QStringLiteral("--traza")}}) {
        // A fresh pseudo-terminal per run, so one run's drawing cannot show up in the next run's
        // screen.
        prueba::Pty terminal;
        // An empty slave name means no pseudo-terminal could be made for this run.
        ASSERT_FALSE(terminal.Esclavo().empty());
        // Wide enough for the whole line.
        Ancho(terminal, 132);
        // Set up by hand instead of through Correr, so stderr can be pointed at the terminal
        // before the start.
        QProcess p;
        Preparar(p);
        p.setArguments(QStringList{QStringLiteral("numeros"), QStringLiteral("1"),
                                   QStringLiteral("2"), QStringLiteral("--puerto"),
                                   QString::fromStdString(dispositivo)} +
                       extra);
        // Only stderr is the terminal; stdout stays a pipe. The waiting line appearing anyway
        // shows that stderr alone decides whether it is drawn.
        p.setStandardErrorFile(QString::fromStdString(terminal.Esclavo()));
        QElapsedTimer t;
        t.start();
        p.start();
        // Terminar still collects the exit status. Its err stays empty here, since stderr went to
        // the terminal rather than to a pipe.
        const Salida s = Terminar(p, t);
        EXPECT_EQ(s.codigo, 0) << extra.join(' ').toStdString();
        // Reads up to 64 KiB of what reached the screen, waiting at most 300 ms for the rest to
        // arrive.
        const std::string pantalla = terminal.Leer(1 << 16, std::chrono::milliseconds(300));
        if (extra.isEmpty()) {
            // Each drawing starts with CR followed by ESC [ K, which goes back to the start of the
            // line and erases it. The text follows with the program's name in front.
            EXPECT_NE(pantalla.find("\r\x1b[Kcotelor-cli: " + espera), std::string::npos)
                << pantalla;
            EXPECT_NE(pantalla.find("la impresora avisa que está ocupada"), std::string::npos)
                << pantalla;
            // Cleared before the program ends: nothing of it is left on the line.
            EXPECT_EQ(pantalla.substr(pantalla.rfind('\r')), "\r\x1b[K") << pantalla;
        } else {
            // With --json, -q or --traza, no waiting text may appear at all.
            EXPECT_EQ(pantalla.find("Esperando"), std::string::npos)
                << extra.join(' ').toStdString() << ": " << pantalla;
            // The absence of the erase sequence shows that no drawing, not even an empty one, was
            // sent.
            EXPECT_EQ(pantalla.find("\r\x1b[K"), std::string::npos)
                << extra.join(' ').toStdString() << ": " << pantalla;
        }
    }
    // A last run with both streams as pipes, the way Correr starts it; no waiting text may appear
    // in stderr.
    const Salida tuberia =
        Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
    // The busy printer still leads to success when nothing is drawn, as in the runs above.
    EXPECT_EQ(tuberia.codigo, 0);
    EXPECT_EQ(tuberia.err.find("Esperando"), std::string::npos) << tuberia.err;
}

// On a narrow terminal, and on one that does not say its width (80 then),
// every rewrite of the waiting line stays inside it, and the line still says
// that the printer is busy.
TEST(Cli, LaLineaDeEsperaCabeEnLaTerminal) {
    // Same busy printer as above, for checking the length of each drawing.
    Opciones o = Con(Escenario::Ocupado);
    // 1.2 seconds of busy printer, enough for the three drawings required below.
    o.segundosOcupado = 1.2;
    sim::SimuladorEnHilo impresora(o);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();
    // Each drawing may take one column less than the width: 49 of 50 columns. When the width is 0,
    // the 80 columns the program then assumes allow 79.
    for (const auto& [columnas, maximo] : {std::pair<unsigned short, std::size_t>{50, 49},
                                           std::pair<unsigned short, std::size_t>{0, 79}}) {
        prueba::Pty terminal;
        ASSERT_FALSE(terminal.Esclavo().empty());
        // Sets the width this run reads from its stderr; 0 leaves the width unreported.
        Ancho(terminal, columnas);
        QProcess p;
        Preparar(p);
        p.setArguments({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
        // Only stderr goes to the terminal; stdout stays a pipe, as in the test above.
        p.setStandardErrorFile(QString::fromStdString(terminal.Esclavo()));
        QElapsedTimer t;
        t.start();
        p.start();
        const Salida s = Terminar(p, t);
        EXPECT_EQ(s.codigo, 0) << columnas;
        // Reads what reached the screen, at most 64 KiB, waiting up to 300 ms.
        const std::string pantalla = terminal.Leer(1 << 16, std::chrono::milliseconds(300));
        std::size_t ocupada = 0;
        int dibujos = 0;
        // Splitting on the erase sequence leaves one piece per drawing. The piece before the first
        // erase and the piece after the final one are empty and skipped.
        for (const QString& dibujo :
             QString::fromStdString(pantalla).split(QStringLiteral("\r\x1b[K"))) {
            // The empty pieces come from the screen starting with an erase and from the final bare
            // erase.
            if (dibujo.isEmpty()) continue;
            ++dibujos;
            // size() counts UTF-16 units, so an accented letter counts as a single column here.
            EXPECT_LE(static_cast<std::size_t>(dibujo.size()), maximo)
                << columnas << ": " << dibujo.toStdString();
            // Adding the bool counts the drawings that mention the busy printer.
            ocupada += dibujo.contains(QStringLiteral("ocupada"));
        }
        // At least three drawings in 1.2 seconds shows that the line is redrawn while the program
        // waits, not drawn once.
        EXPECT_GE(dibujos, 3) << pantalla;
        // At least one drawing must say the printer is busy, even at the narrow width.
        EXPECT_GE(ocupada, 1u) << pantalla;
    }
}

// On a terminal the wait goes in slices that redraw the line; a printer's line
// hung up in the middle of one ends the wait at once, as without a terminal,
// not at the stage's deadline (ten seconds).
TEST(Cli, EnUnaTerminalLaLineaColgadaTerminaLaEspera) {
    // The test holds the master of this pseudo-terminal, and the program opens its slave as the
    // printer's port. Nothing answers, so only the hang-up can end the wait early.
    prueba::Pty impresora;
    // A second pseudo-terminal plays the user's terminal, so the program waits in slices that
    // redraw the line.
    prueba::Pty terminal;
    ASSERT_FALSE(impresora.Esclavo().empty());
    ASSERT_FALSE(terminal.Esclavo().empty());
    QProcess p;
    Preparar(p);
    // The port is the slave's path, given with --puerto as for any serial device.
    p.setArguments({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                    QStringLiteral("--puerto"), QString::fromStdString(impresora.Esclavo())});
    // stderr is the terminal, which makes the program wait in its redrawing slices.
    p.setStandardErrorFile(QString::fromStdString(terminal.Esclavo()));
    QElapsedTimer t;
    t.start();
    // Time is counted from the start; Terminar stores it as the run's duration.
    p.start();
    // The frame, then the waiting line: the program waits in its slices.
    // Until the program opens its end, the printer's end reads nothing.
    std::string trama;
    // Collects what the program writes until an ETX byte marks the end of its frame. There are at
    // most 500 rounds of a read of up to 20 ms plus a 10 ms pause.
    for (int i = 0; i < 500 && trama.find('\x03') == std::string::npos; ++i) {
        // Reads at most 64 bytes per round, waiting up to 20 ms for them.
        trama += impresora.Leer(64, std::chrono::milliseconds(20));
        QThread::msleep(10);
    }
    // Without a complete frame the program never started waiting, and the hang-up below would
    // check nothing.
    ASSERT_NE(trama.find('\x03'), std::string::npos) << trama;
    // The waiting line on the terminal shows the program is inside its sliced wait when the line
    // is hung up.
    ASSERT_NE(terminal.Leer(1 << 12, std::chrono::milliseconds(500)).find("Esperando"),
              std::string::npos);
    // This timer starts just before the hang-up, so it measures only how long the program takes to
    // notice it.
    QElapsedTimer colgada;
    colgada.start();
    // Closing the master hangs up the slave end that the program holds open.
    impresora.Cerrar();
    const Salida s = Terminar(p, t);
    // The line hung up during the wait ends with status 2.
    EXPECT_EQ(s.codigo, 2);
    // Under 5 s, half the stage's ten-second deadline, shows that the hang-up ended the wait
    // rather than the deadline.
    EXPECT_LT(colgada.elapsed(), 5000);
}

TEST(Cli, ErrorDeUsoConJson) {
    // --json comes before the command, and "numeros" has no values. The usage error must still
    // produce a JSON object on stdout.
    const Salida s = Correr({QStringLiteral("--json"), QStringLiteral("numeros")});
    // A missing value is a usage error, status 64, as in the table.
    EXPECT_EQ(s.codigo, 64);
    // No parse check: a non-object stdout gives an empty object, and the field checks below then
    // fail.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    EXPECT_EQ(o[QStringLiteral("ok")], QJsonValue(false));
    // exitCode in the JSON equals the real status.
    EXPECT_EQ(o[QStringLiteral("exitCode")], QJsonValue(64));
}

TEST(Cli, PuertoEnUsoFallaEnseguidaYLoDice) {
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    // An empty name means the simulated printer could not start, so the port could not be held
    // below.
    ASSERT_FALSE(dispositivo.empty());
    // This test process opens the device itself and so holds the port while the program tries it.
    PuertoQt otroPrograma(dispositivo);
    // Asserted, since the whole test needs the port held.
    ASSERT_TRUE(otroPrograma.SetPortOpen(true).abierto);
    // A plain request to the held port, with no --json, so the messages land on stderr.
    const Salida s = Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
    // A port that cannot be opened ends with status 2, as with the other line failures.
    EXPECT_EQ(s.codigo, 2);
    // The holder is this test program, named as the system knows it.
    const std::string quien = "en uso por el proceso " +
                              std::to_string(QCoreApplication::applicationPid()) + " (test_cli)";
    // The message must name this process's pid and the name the system has for it.
    EXPECT_NE(s.err.find(quien), std::string::npos) << s.err;
    // The summary box closes the failure as it does for the other failed requests.
    EXPECT_NE(s.err.find(kCajaResumen), std::string::npos) << s.err;
    // The refusal comes at once: well under 3 s, with no wait for a stage's deadline.
    EXPECT_LT(s.ms, 3000);
    // No frame reached the simulator, since the program never opened the port.
    EXPECT_EQ(impresora.Tramas(), 0);
}

TEST(Cli, DispositivoAusenteLoDice) {
    // A name of its own: opening takes a lock file named after the device, and
    // the serial port's tests, run at the same time, try a missing one too.
    const Salida s =
        Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("--puerto"), QStringLiteral("/dev/cotelor-cli-no-existe")});
    // A device that does not exist also ends with status 2, like one held by another process.
    EXPECT_EQ(s.codigo, 2);
    // The message starts with the path as given, then says it does not exist.
    EXPECT_NE(s.err.find("/dev/cotelor-cli-no-existe: no existe"), std::string::npos) << s.err;
}

TEST(Cli, SimuladorIncorporado) {
    // --simulador stands in place of --puerto, so no device is needed; the program is expected to
    // report acceptance on stdout.
    const Salida s = Correr({QStringLiteral("fechas"), QStringLiteral("1/3/2021"),
                             QStringLiteral("31/3/2021"), QStringLiteral("--simulador")});
    // Status 0 with stderr shown on failure.
    EXPECT_EQ(s.codigo, 0) << s.err;
    // The accepted request is reported on stdout, not on stderr.
    EXPECT_NE(s.out.find("aceptó"), std::string::npos) << s.out;
}

// The lines of a --registro file, each parsed as a JSON object.
std::vector<QJsonObject> LineasDelRegistro(const QString& ruta) {
    // A missing or unreadable log gives an empty vector without failing here; callers check the
    // count of lines.
    QFile archivo(ruta);
    std::vector<QJsonObject> lineas;
    // Returning early leaves the callers' size checks to report the problem.
    if (!archivo.open(QIODevice::ReadOnly)) return lineas;
    // The whole file is read at once; the logs in these tests are small.
    const QByteArray texto = archivo.readAll();
    // The last line must end with a line break too, so a later run's line starts on a line of its
    // own.
    EXPECT_TRUE(texto.endsWith('\n')) << texto.toStdString();
    // Splitting on '\n' leaves an empty piece after the final break, which is skipped.
    for (const QByteArray& linea : texto.split('\n')) {
        if (linea.isEmpty()) continue;
        QJsonParseError error{};
        // A line that is not an object becomes an empty object, and its parse error is reported as
        // a test failure on the next line.
        lineas.push_back(QJsonDocument::fromJson(linea, &error).object());
        // Each failing line is printed as read, to show what broke the format.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << linea.toStdString();
    }
    // Only the non-empty lines, in file order.
    return lineas;
}

// Builds a JSON array of strings in the given order; comparing JSON arrays is order-sensitive.
QJsonArray Campos(std::initializer_list<const char*> campos) {
    // An array of strings only, since each entry is appended as a Latin-1 text.
    QJsonArray a;
    for (const char* c : campos) a.append(QLatin1String(c));
    return a;
}

// One month case: the words of the request, the day taken as "today", and the three fields
// expected in the log line.
struct CasoMes {
    const char* nombre;
    std::vector<std::string> args;
    // Given only for the --mes-anterior rows; the --mes rows leave it empty.
    std::optional<std::chrono::year_month_day> hoy;
    QJsonArray campos;  // as they go on the wire
};

// Prints only the case's name in test names and failure messages.
void PrintTo(const CasoMes& c, std::ostream* os) {
    *os << c.nombre;
}

// Carries no state of its own; each CasoMes row is one instance of PideElMesEntero.
class CliMesTest : public ::testing::TestWithParam<CasoMes> {};

// In-process, so "today" can be any day.
TEST_P(CliMesTest, PideElMesEntero) {
    using namespace std::chrono;
    // The current CasoMes row, as given to the suite below.
    const CasoMes& c = GetParam();
    // One simulator per row, so the frame count below belongs to this row alone.
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // A new empty folder per row, so the log holds only this row's line.
    QTemporaryDir carpeta;
    // The log file does not exist yet; the program creates it for the request.
    const QString registro = carpeta.filePath(QStringLiteral("cierres.log"));

    std::vector<std::string> args = c.args;
    // The port and the log go after the case's own words. The fields are checked in the log line
    // rather than in a trace.
    args.insert(args.end(), {"--puerto", dispositivo, "--registro", registro.toStdString()});
    // The empty fourth member is the folder list that other tests fill with a saved port choice.
    // The fifth is the day the program treats as today.
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {}, c.hoy};
    // Principal runs here, so the given "today" reaches it without changing the system clock.
    const int codigo = Principal(args, entorno);
    // stderr is read so it can be printed if the status is wrong.
    const std::string errores = Contenido(entorno.errores);
    // stdout is not needed; it is only closed.
    std::fclose(entorno.salida);

    // Status 0 with the program's stderr shown on failure.
    EXPECT_EQ(codigo, 0) << errores;
    // Exactly one frame per month request, whether the month came from --mes or from today.
    EXPECT_EQ(impresora.Tramas(), 1);
    const std::vector<QJsonObject> lineas = LineasDelRegistro(registro);
    // Asserted, so indexing the first line below is always valid.
    ASSERT_EQ(lineas.size(), 1u);
    // The "fields" value is compared as a whole, so both dates and the type must match in order.
    EXPECT_EQ(lineas[0][QStringLiteral("fields")], QJsonValue(c.campos));
}

// Builds a date with the chrono year/month/day operators, without checking that the day exists;
// every date given below does exist.
constexpr std::chrono::year_month_day Dia(int anio, unsigned mes, unsigned dia) {
    return std::chrono::year{anio} / std::chrono::month{mes} / std::chrono::day{dia};
}

// 2000 is a leap year, since it is divisible by 400, so its February ends on the 29th ("000229").
// Asked on 2024-01-15, the month before is December 2023, "231201" to "231231". On 2024-03-31 it
// is the leap February, ending on "240229". On 2023-03-01 it is a common February, ending on the
// 28th.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliMesTest,
    ::testing::Values(
        CasoMes{"FebreroBisiesto",
                {"fechas", "--mes", "2024-02"},
                {},
                Campos({"240201", "240229", "D"})},
        CasoMes{
            "FebreroComun", {"fechas", "--mes", "2023-02"}, {}, Campos({"230201", "230228", "D"})},
        CasoMes{
            "FebreroDe2000", {"fechas", "--mes", "2000-02"}, {}, Campos({"000201", "000229", "D"})},
        CasoMes{
            "AbrilTiene30", {"fechas", "--mes", "2021-04"}, {}, Campos({"210401", "210430", "D"})},
        CasoMes{"DiciembreResumido",
                {"fechas", "--resumido", "--mes", "2021-12"},
                {},
                Campos({"211201", "211231", "T"})},
        CasoMes{"AnteriorEnEneroEsDiciembrePasado",
                {"fechas", "--mes-anterior"},
                Dia(2024, 1, 15),
                Campos({"231201", "231231", "D"})},
        CasoMes{"AnteriorAFinDeMarzoBisiesto",
                {"fechas", "--mes-anterior", "--resumido"},
                Dia(2024, 3, 31),
                Campos({"240201", "240229", "T"})},
        CasoMes{"AnteriorAlPrimeroDeMarzoComun",
                {"fechas", "--mes-anterior"},
                Dia(2023, 3, 1),
                Campos({"230201", "230228", "D"})}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Two programs logging to the same file at once: each adds one whole line, and
// what was there stays.
TEST(Cli, DosPedidosAgreganUnaLineaCadaUno) {
    // The first simulator accepts; the second replies with fiscal status "8000", so one program
    // succeeds and the other fails.
    sim::SimuladorEnHilo normal(Con(Escenario::Normal));
    // The fiscal status "8000" makes the second request end with status 1, as ErrorFiscal in the
    // table.
    sim::SimuladorEnHilo conError(Con(Escenario::Normal, "0600", "8000"));
    const std::string dispositivoA = normal.Iniciar();
    // Two separate devices, so the two programs never share a line.
    const std::string dispositivoB = conError.Iniciar();
    ASSERT_FALSE(dispositivoA.empty());
    ASSERT_FALSE(dispositivoB.empty());
    // The log lives in a new empty folder, created just for this test.
    QTemporaryDir carpeta;
    // Both programs are given this same log path.
    const QString registro = carpeta.filePath(QStringLiteral("cierres.log"));
    {
        // The inner block closes the file, so the earlier line is on disk before either program
        // starts.
        QFile previo(registro);
        ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
        // A line already in the log; it must still be the first line, unchanged, after both runs.
        previo.write("{\"previo\":true}\n");
    }

    // Two processes, both started before either is waited for, so their runs and their log writes
    // may overlap.
    QProcess a, b;
    // Started directly, without Preparar, so this program runs with the test's own environment.
    a.start(QStringLiteral(COTELOR_CLI),
            {QStringLiteral("fechas"), QStringLiteral("--mes"), QStringLiteral("2024-02"),
             QStringLiteral("--resumido"), QStringLiteral("--puerto"),
             QString::fromStdString(dispositivoA), QStringLiteral("--registro"), registro});
    // The numbers run goes to the second device and expects status 1; "0009" must be logged as
    // written.
    b.start(QStringLiteral(COTELOR_CLI),
            {QStringLiteral("numeros"), QStringLiteral("7"), QStringLiteral("0009"),
             QStringLiteral("--puerto"), QString::fromStdString(dispositivoB),
             QStringLiteral("--registro"), registro});
    // Asserted: a run still going after 30 s would leave nothing to check.
    ASSERT_TRUE(a.waitForFinished(30000));
    ASSERT_TRUE(b.waitForFinished(30000));
    // The accepted request ends with 0, and its stderr is shown on failure.
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    // The fiscal error ends with 1, yet its line must still be logged.
    EXPECT_EQ(b.exitCode(), 1);

    // The log is read only after both programs ended.
    const std::vector<QJsonObject> lineas = LineasDelRegistro(registro);
    // Exactly three lines: the earlier one and one per run. A line split or merged by the other
    // run's write changes this count or fails to parse.
    ASSERT_EQ(lineas.size(), 3u);
    // The earlier line, still first and unchanged.
    EXPECT_EQ(lineas[0], (QJsonObject{{QStringLiteral("previo"), true}}));
    // The two new lines in either order.
    const bool fechasPrimero = lineas[1][QStringLiteral("command")] == QStringLiteral("fechas");
    // fechasPrimero picks the line for each command, whichever order they were written in.
    const QJsonObject& fechas = lineas[fechasPrimero ? 1 : 2];
    const QJsonObject& numeros = lineas[fechasPrimero ? 2 : 1];

    // The time must have a four-digit year, a "T", whole seconds and a numeric offset such as
    // +hh:mm. A "Z" or fractions of a second do not match.
    const QRegularExpression hora(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    // Both new lines need a valid time and this machine's host name.
    for (const QJsonObject& l : {fechas, numeros}) {
        EXPECT_TRUE(hora.match(l[QStringLiteral("time")].toString()).hasMatch())
            << l[QStringLiteral("time")].toString().toStdString();
        // The workstation field is the host name as Qt reports it.
        EXPECT_EQ(l[QStringLiteral("workstation")], QJsonValue(QSysInfo::machineHostName()));
    }
    // Compared as a whole object, so any extra or missing key fails. The time is copied from the
    // line itself, since its value cannot be known beforehand.
    EXPECT_EQ(fechas, (QJsonObject{{QStringLiteral("time"), fechas[QStringLiteral("time")]},
                                   {QStringLiteral("workstation"), QSysInfo::machineHostName()},
                                   {QStringLiteral("port"), QString::fromStdString(dispositivoA)},
                                   {QStringLiteral("command"), QStringLiteral("fechas")},
                                   {QStringLiteral("fields"), Campos({"240201", "240229", "T"})},
                                   {QStringLiteral("result"), QStringLiteral("aceptado")},
                                   {QStringLiteral("printerStatus"), QStringLiteral("0600")},
                                   {QStringLiteral("fiscalStatus"), QStringLiteral("0600")},
                                   {QStringLiteral("exitCode"), 0}}));
    EXPECT_EQ(numeros[QStringLiteral("port")], QJsonValue(QString::fromStdString(dispositivoB)));
    // The numbers keep their form as typed: "7" is not padded, and "0009" keeps its zeros.
    EXPECT_EQ(numeros[QStringLiteral("fields")], QJsonValue(Campos({"7", "0009", "D"})));
    // A fiscal error is logged as "error-fiscal" together with the status word received.
    EXPECT_EQ(numeros[QStringLiteral("result")], QJsonValue(QStringLiteral("error-fiscal")));
    EXPECT_EQ(numeros[QStringLiteral("fiscalStatus")], QJsonValue(QStringLiteral("8000")));
    // The logged exit code is the failing run's status, 1.
    EXPECT_EQ(numeros[QStringLiteral("exitCode")], QJsonValue(1));
}

// A log that cannot be written stops the request before anything is sent.
TEST(Cli, RegistroQueNoSePuedeEscribirNoEnviaNada) {
    // A new empty folder; neither of the two log paths below can be written.
    QTemporaryDir carpeta;
    // First, a file in a folder that does not exist; second, the folder itself given as the log.
    for (const QString& registro :
         {carpeta.filePath(QStringLiteral("no-existe/cierres.log")), carpeta.path()}) {
        // A new simulator per path, so each count of frames starts at zero.
        sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
        const std::string dispositivo = impresora.Iniciar();
        ASSERT_FALSE(dispositivo.empty());
        // --mes-anterior takes the real date here. Nothing is sent, so the month never matters.
        const Salida s = Correr({QStringLiteral("fechas"), QStringLiteral("--mes-anterior"),
                                 QStringLiteral("--puerto"), QString::fromStdString(dispositivo),
                                 QStringLiteral("--registro"), registro});
        // An unwritable log is refused with status 64, the same status as a usage error, before
        // the port is used.
        EXPECT_EQ(s.codigo, 64) << registro.toStdString();
        EXPECT_NE(
            s.err.find("No se puede escribir en el registro «" + registro.toStdString() + "»"),
            std::string::npos)
            << s.err;
        // The message also says that nothing went to the printer.
        EXPECT_NE(s.err.find("no se envió nada a la impresora"), std::string::npos) << s.err;
        // Zero frames: the check of the log comes before anything is sent.
        EXPECT_EQ(impresora.Tramas(), 0);
    }
}

// Only a regular file is a log: a FIFO, read or not (one not read would hold
// the run for ever), and a device are refused before anything is sent.
TEST(Cli, UnRegistroQueNoEsUnArchivoSeRechazaAntesDeEnviar) {
    // The FIFO for this test is made in a new empty folder.
    QTemporaryDir carpeta;
    const QString tubo = carpeta.filePath(QStringLiteral("tubo"));
    // The FIFO is created with mode 0600, readable and writable only by its owner.
    ASSERT_EQ(mkfifo(tubo.toLocal8Bit().constData(), 0600), 0);
    // Three runs in all: the FIFO and /dev/full without a reader, then the FIFO with a reader.
    // Pairing /dev/full with a reader is skipped.
    for (const bool conLector : {false, true}) {
        for (const QString& registro : {tubo, QStringLiteral("/dev/full")}) {
            // Only the FIFO can have a reader, so /dev/full is not run a second time.
            if (conLector && registro != tubo) continue;
            // O_NONBLOCK lets the test open the reading end without waiting for a writer. With a
            // reader present, a writer's open would not block either, so the refusal must come
            // from the file's type.
            const int lector =
                conLector ? open(tubo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK) : -1;
            // A new simulator per run, so Tramas starts at zero.
            sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
            const std::string dispositivo = impresora.Iniciar();
            ASSERT_FALSE(dispositivo.empty());
            const Salida s =
                Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("--puerto"), QString::fromStdString(dispositivo),
                        QStringLiteral("--registro"), registro});
            // Both the FIFO and the device are refused with status 64.
            EXPECT_EQ(s.codigo, 64) << registro.toStdString() << conLector;
            // The message names the path and says it is not a regular file.
            EXPECT_NE(s.err.find("No se puede escribir en el registro «" + registro.toStdString() +
                                 "» (no es un archivo común"),
                      std::string::npos)
                << s.err;
            // Zero frames: the refusal comes before anything is sent.
            EXPECT_EQ(impresora.Tramas(), 0);
            // Only the run with a reader opened one, so only that run closes it.
            if (lector >= 0) close(lector);
        }
    }
}

// A log named through a link is refused before anything is sent, whatever the
// link points at (another user may have planted it in a shared folder): the
// target is left as it was, the message says to name the real file, and the
// JSON says what was wrong with the log. A folder on the way may be a link.
TEST(Cli, UnRegistroQueEsUnEnlaceSeRechazaAntesDeEnviar) {
    // A new empty folder for the real log and the three links.
    QTemporaryDir carpeta;
    // The real file holds one line, which must still be its only line at the end.
    const QString real = carpeta.filePath(QStringLiteral("real.log"));
    {
        // The block closes the file, so its line is on disk before any run.
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"previo\":true}\n");
    }
    // Three links: one to the real file, one to a file that does not exist, and one to /dev/null.
    const QString aReal = carpeta.filePath(QStringLiteral("a-real.log"));
    const QString colgante = carpeta.filePath(QStringLiteral("colgante.log"));
    const QString aNulo = carpeta.filePath(QStringLiteral("a-nulo.log"));
    // The links are made before the loop; each run below names one of them as its log.
    ASSERT_TRUE(QFile::link(real, aReal));
    ASSERT_TRUE(QFile::link(carpeta.filePath(QStringLiteral("no-existe.log")), colgante));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), aNulo));
    // Each link is refused, whatever it points at, and --json is given to check the error fields
    // as well.
    for (const QString& registro : {aReal, colgante, aNulo}) {
        // A new simulator per link, so Tramas starts at zero for each.
        sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
        const std::string dispositivo = impresora.Iniciar();
        ASSERT_FALSE(dispositivo.empty());
        const Salida s =
            Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                    QStringLiteral("--puerto"), QString::fromStdString(dispositivo),
                    QStringLiteral("--registro"), registro, QStringLiteral("--json")});
        // A link as the log is refused with status 64, like the other refused logs.
        EXPECT_EQ(s.codigo, 64) << registro.toStdString();
        // The whole stderr sentence is checked: the path, the reason with the hint to give the
        // real file, and that nothing was sent.
        EXPECT_NE(s.err.find("No se puede escribir en el registro «" + registro.toStdString() +
                             "» (es un enlace simbólico; dé la ruta del archivo real); no se "
                             "envió nada a la impresora"),
                  std::string::npos)
            << s.err;
        // No parse check: a non-object stdout gives an empty object, and the checks below fail.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
        // "error" names the log as the cause; "detail" has the same words as stderr, starting with
        // a capital.
        EXPECT_EQ(o[QStringLiteral("error")], QJsonValue(QStringLiteral("registro"))) << s.out;
        EXPECT_EQ(o[QStringLiteral("detail")],
                  QJsonValue(QStringLiteral("Es un enlace simbólico; dé la ruta del archivo real")))
            << s.out;
        // Zero frames for every link.
        EXPECT_EQ(impresora.Tramas(), 0);
    }
    // The real file still holds only its earlier line.
    EXPECT_EQ(LineasDelRegistro(real),
              (std::vector<QJsonObject>{{{QStringLiteral("previo"), true}}}));
    // The dangling link's target was not created.
    EXPECT_FALSE(QFile::exists(carpeta.filePath(QStringLiteral("no-existe.log"))));

    // A folder on the way that is a link is accepted: only the log's own name may not be a link.
    const QString enlaceACarpeta = carpeta.filePath(QStringLiteral("carpeta-enlace"));
    ASSERT_TRUE(QFile::link(carpeta.path(), enlaceACarpeta));
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // Runs without --json; only the status and the log's new line are checked.
    const Salida s =
        Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("--puerto"), QString::fromStdString(dispositivo),
                QStringLiteral("--registro"), enlaceACarpeta + QStringLiteral("/real.log")});
    // Status 0 with stderr shown on failure.
    EXPECT_EQ(s.codigo, 0) << s.err;
    // The request's line was added to the real file through the linked folder, so it now holds 2
    // lines.
    EXPECT_EQ(LineasDelRegistro(real).size(), 2u);
}

// Whatever stops the log, the JSON says what: the same words as on stderr.
TEST(Cli, ElJsonDiceQuePasoConElRegistro) {
    // A new empty folder for the three refused logs.
    QTemporaryDir carpeta;
    const QString tubo = carpeta.filePath(QStringLiteral("tubo"));
    // The FIFO is created with mode 0600, as in the test above.
    ASSERT_EQ(mkfifo(tubo.toLocal8Bit().constData(), 0600), 0);
    // Each unwritable log with the exact "detail" the JSON must give.
    const std::pair<QString, QString> casos[] = {
        {carpeta.filePath(QStringLiteral("no-existe/cierres.log")),
         QStringLiteral("La carpeta no existe")},
        {carpeta.path(), QStringLiteral("Es una carpeta")},
        {tubo, QStringLiteral("No es un archivo común; dé la ruta de un archivo")},
    };
    // Each log is tried on its own run.
    for (const auto& [registro, detalle] : casos) {
        // --simulador is used, so no device or simulator thread is needed here.
        const Salida s = Correr({QStringLiteral("numeros"), QStringLiteral("1"),
                                 QStringLiteral("2"), QStringLiteral("--simulador"),
                                 QStringLiteral("--registro"), registro, QStringLiteral("--json")});
        // Every refused log ends with 64.
        EXPECT_EQ(s.codigo, 64) << registro.toStdString();
        // No parse check: a non-object stdout gives an empty object, and the checks below fail.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
        // The same "error" value for every refused log; only "detail" tells them apart.
        EXPECT_EQ(o[QStringLiteral("error")], QJsonValue(QStringLiteral("registro"))) << s.out;
        EXPECT_EQ(o[QStringLiteral("detail")], QJsonValue(detalle)) << s.out;
    }
}

// A small memory disk of this process's own mounts at `carpeta`, holding a
// log whose last block has `libres` bytes to spare and nothing else free.
// False when this system does not let a process mount one.
bool DiscoCasiLleno(const QString& carpeta, const QString& registro, int libres) {
    // The folder's path in the local 8-bit encoding, as the system calls below expect.
    const QByteArray ruta = carpeta.toLocal8Bit();
    // unshare gives this process its own set of mounts. The second call makes / private
    // recursively, so the mount below does not spread outside it. Programs started later inherit
    // this set, so they see the small disk. The 64 KiB tmpfs is mounted over the folder.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", ruta.constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    // The log is written on the new small disk, under the folder just mounted.
    QFile log(registro);
    // Failing to create the log means the disk cannot be prepared, and the function reports false.
    if (!log.open(QIODevice::WriteOnly)) return false;
    // The filler's size comes from 4096 and libres, so the one line nearly fills the log's block.
    const QByteArray relleno(4096 - libres - 13, 'x');
    // One JSON line holding only the filler, followed by a line break.
    log.write("{\"previo\":\"" + relleno + "\"}\n");
    log.close();
    // A second file eats up the rest of the disk. Unbuffered makes each write reach the disk at
    // once, so a short write shows up at once.
    QFile resto(carpeta + QStringLiteral("/resto"));
    if (!resto.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray bloque(4096, 'x');
    // Writes whole 4096-byte blocks until one is not written in full, which means the disk is
    // full.
    while (resto.write(bloque) == bloque.size()) {
    }
    struct statvfs disco {};
    // True only when statvfs reports no free blocks left for ordinary use.
    return statvfs(ruta.constData(), &disco) == 0 && disco.f_bavail == 0;
}

// A line that does not fit on the disk is taken back, leaving the log as it
// was; a request that went well does not end as a success then, and one that
// failed keeps its own status.
TEST(Cli, UnaLineaQueNoEntraEnElDiscoSeQuitaYLaCorridaNoEsExito) {
    // The small disk is mounted over this new empty folder.
    QTemporaryDir carpeta;
    const QString registro = carpeta.filePath(QStringLiteral("cierres.log"));
    // With 60 bytes left in the log's block, the request's line does not fit.
    if (!DiscoCasiLleno(carpeta.path(), registro, 60))
        GTEST_SKIP() << "este sistema no deja montar un disco en memoria (hace falta root)";
    // The log's bytes before any run; every run must leave the file exactly like this.
    const QByteArray antes = [&] {
        QFile f(registro);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // With fiscal "0600" the request succeeds but the line cannot be written, so the status
    // becomes 74. With "8000" the fiscal error keeps its status, 1.
    for (const auto& [fiscal, salida] : {std::pair{"0600", 74}, std::pair{"8000", 1}}) {
        // A new simulator per case, so each run's frame count starts at zero.
        sim::SimuladorEnHilo impresora(Con(Escenario::Normal, "0600", fiscal));
        const std::string dispositivo = impresora.Iniciar();
        ASSERT_FALSE(dispositivo.empty());
        // A plain request to the simulated printer, with the log on the full disk.
        const Salida s =
            Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                    QStringLiteral("--puerto"), QString::fromStdString(dispositivo),
                    QStringLiteral("--registro"), registro});
        // Status 74 when the log is the only failure, or 1 for the fiscal error, with stderr shown
        // on failure.
        EXPECT_EQ(s.codigo, salida) << s.err;
        // One frame: the request was sent before the log line was attempted.
        EXPECT_EQ(impresora.Tramas(), 1);
        // The message says the request went out, the line could not be written, the disk is full
        // and the log stayed as it was.
        EXPECT_NE(s.err.find("El pedido se envió a la impresora, pero su línea no se pudo "
                             "escribir en el registro «" +
                             registro.toStdString() +
                             "»: el disco está lleno; el registro quedó como estaba, sin esta "
                             "línea"),
                  std::string::npos)
            << s.err;
        QFile f(registro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte for byte the same as before, so no partial line was left behind.
        EXPECT_EQ(f.readAll(), antes);
    }
    // MNT_DETACH removes the mount even if something still uses it, so the temporary folder can be
    // deleted afterwards.
    umount2(carpeta.path().toLocal8Bit().constData(), MNT_DETACH);
}

TEST(Cli, AyudaYVersion) {
    // --help succeeds with status 0 and prints its usage on stdout.
    const Salida ayuda = Correr({QStringLiteral("--help")});
    EXPECT_EQ(ayuda.codigo, 0);
    // The usage text starts with the fechas command and its two values.
    EXPECT_NE(ayuda.out.find("Uso: cotelor-cli fechas DESDE HASTA"), std::string::npos);
    // --version also succeeds with status 0.
    const Salida version = Correr({QStringLiteral("--version")});
    EXPECT_EQ(version.codigo, 0);
    // The whole stdout is compared. The version string is joined in when the test is built, so it
    // has to match the program built from the same tree.
    EXPECT_EQ(version.out, "cotelor-cli " COTELOR_VERSION "\n");
}

// Reports a parse failure as a test failure, then still returns the result, which is empty for
// text that is not an object, so the caller's own checks can go on.
QJsonObject Json(const std::string& texto) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(texto), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << texto;
    return doc.object();
}

TEST(CliPuertos, NombraAlProgramaQueRetieneElPuerto) {
    // A bare pseudo-terminal: its other end is ours, and nobody holds this one.
    const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
    // A negative descriptor means no pseudo-terminal could be made.
    ASSERT_GE(maestro, 0);
    ASSERT_EQ(grantpt(maestro), 0);
    ASSERT_EQ(unlockpt(maestro), 0);
    // The slave's path, given to "puertos" below.
    const std::string dispositivo = ptsname(maestro);
    const QString ruta = QString::fromStdString(dispositivo);

    // While nobody holds it, the port is listed as "free" and the status is 0.
    const Salida libre = Correr({QStringLiteral("puertos"), ruta, QStringLiteral("--json")});
    EXPECT_EQ(libre.codigo, 0) << libre.err;
    // The list holds only the one port asked for.
    const QJsonArray antes = Json(libre.out)[QStringLiteral("ports")].toArray();
    ASSERT_EQ(antes.size(), 1);
    EXPECT_EQ(antes[0][QStringLiteral("path")], QJsonValue(ruta));
    EXPECT_EQ(antes[0][QStringLiteral("state")], QJsonValue(QStringLiteral("free")));

    // This process opens the slave and holds it for the next two runs.
    PuertoQt otroPrograma(dispositivo);
    // Asserted: if the port cannot be held, the runs below check nothing.
    ASSERT_TRUE(otroPrograma.SetPortOpen(true).abierto);
    // Asked about one port that cannot be used now, the answer is also the exit status.
    const Salida texto = Correr({QStringLiteral("puertos"), ruta});
    // Asked about a single port that is held, the command ends with 1.
    EXPECT_EQ(texto.codigo, 1) << texto.err;
    const std::string quien = "en uso por el proceso " +
                              std::to_string(QCoreApplication::applicationPid()) + " (test_cli)";
    // In text form the path stands at the end of its own line.
    EXPECT_NE(texto.out.find(dispositivo + "\n"), std::string::npos) << texto.out;
    // The holder is named by pid and name, as in a failed request.
    EXPECT_NE(texto.out.find(quien), std::string::npos) << texto.out;

    // --json may come after the path as well as before it.
    const Salida json = Correr({QStringLiteral("puertos"), QStringLiteral("--json"), ruta});
    const QJsonObject o = Json(json.out)[QStringLiteral("ports")].toArray()[0].toObject();
    // The same held port is "inUse" in JSON.
    EXPECT_EQ(o[QStringLiteral("state")], QJsonValue(QStringLiteral("inUse")));
    // The holder's pid is this test process.
    EXPECT_EQ(o[QStringLiteral("holder")][QStringLiteral("pid")],
              QJsonValue(QCoreApplication::applicationPid()));
    // The holder's name is test_cli, as the system knows this process.
    EXPECT_EQ(o[QStringLiteral("holder")][QStringLiteral("name")],
              QJsonValue(QStringLiteral("test_cli")));
    // Looking wrote nothing to the line.
    otroPrograma.SetPortOpen(false);
    // (With no end open on the other side, the master only reports a hang-up.)
    fcntl(maestro, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(read(maestro, &byte, 1), 0);
    // The master is closed only after the read, so the hang-up never happens mid-check.
    close(maestro);
}

// What another program calls itself reaches the terminal as text: its
// escapes are written visibly, never raw, in a request's reasons and trace and
// in the port list; the JSON keeps the name as it is.
TEST(CliPuertos, ElNombreDeOtroProgramaNoManejaLaTerminal) {
    // A bare pseudo-terminal, set up as in the test above.
    const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(maestro, 0);
    ASSERT_EQ(grantpt(maestro), 0);
    ASSERT_EQ(unlockpt(maestro), 0);
    // The slave's path is read in the local 8-bit encoding, as a QString, for the two runs below.
    const QString ruta = QString::fromLocal8Bit(ptsname(maestro));
    // Starts another program whose name is kNombreHostil and which holds the slave. Listo tells
    // whether it is ready.
    prueba::ProgramaConNombre otro(prueba::kNombreHostil, ruta);
    ASSERT_TRUE(otro.Listo());
    // The text expected on screen: the pid and the name, with each escape byte written as the four
    // characters \x1b and the bell as \x07. The markup-like text passes unchanged.
    const std::string visible = "en uso por el proceso " + std::to_string(otro.Pid()) +
                                " (<img width=3000 height=3000><h1>caja\\x1b[2J\\x1b]0;"
                                "titulo\\x07)";

    const Salida pedido =
        Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                QStringLiteral("--traza"), QStringLiteral("--puerto"), ruta});
    // A request to the held port fails with status 2, with --traza on.
    EXPECT_EQ(pedido.codigo, 2);
    const Salida lista = Correr({QStringLiteral("puertos"), ruta});
    // Asked about the held port alone, "puertos" ends with 1.
    EXPECT_EQ(lista.codigo, 1);
    // Both the request's stderr and the list's stdout must hold the visible form and no raw ESC or
    // bell byte.
    for (const std::string& texto : {pedido.err, lista.out}) {
        EXPECT_NE(texto.find(visible), std::string::npos) << texto;
        EXPECT_EQ(texto.find_first_of("\x1b\x07"), std::string::npos) << texto;
    }
    // The trace's own line about the failed open carries the same visible name.
    EXPECT_NE(pedido.err.find("] no se pudo abrir el puerto: " + visible), std::string::npos)
        << pedido.err;

    // --json lists the same held port, this time as JSON.
    const Salida json = Correr({QStringLiteral("puertos"), QStringLiteral("--json"), ruta});
    // The JSON holds the name byte for byte; JSON's own escaping keeps the control characters out
    // of the raw output.
    EXPECT_EQ(
        Json(
            json.out)[QStringLiteral("ports")][0][QStringLiteral("holder")][QStringLiteral("name")],
        QJsonValue(prueba::kNombreHostil));
    // The master is closed once every run has ended.
    close(maestro);
}

// A short name means the device under /dev, as for --puerto; only a terminal
// is a port.
TEST(CliPuertos, NombreCortoYAlgoQueNoEsUnPuerto) {
    // "null" means /dev/null, and asking about something that is not a port ends with 1.
    const Salida s =
        Correr({QStringLiteral("puertos"), QStringLiteral("null"), QStringLiteral("--json")});
    EXPECT_EQ(s.codigo, 1) << s.err;
    // The first and only port listed.
    const QJsonObject o = Json(s.out)[QStringLiteral("ports")].toArray()[0].toObject();
    // The path is given in full, with /dev/ in front.
    EXPECT_EQ(o[QStringLiteral("path")], QJsonValue(QStringLiteral("/dev/null")));
    // /dev/null is a character device but not a terminal, so it is "notAPort".
    EXPECT_EQ(o[QStringLiteral("state")], QJsonValue(QStringLiteral("notAPort")));
}

TEST(CliPuertos, TodosLosDelSistemaEnJson) {
    // Lists every port this system has, which may be none, so only the shape of each entry is
    // checked.
    const Salida s = Correr({QStringLiteral("puertos"), QStringLiteral("--json")});
    // Status 0 when no single port was asked for.
    EXPECT_EQ(s.codigo, 0) << s.err;
    const QJsonObject o = Json(s.out);
    // "ports" must be an array, even when it is empty.
    EXPECT_TRUE(o[QStringLiteral("ports")].isArray()) << s.out;
    for (const QJsonValue& p : o[QStringLiteral("ports")].toArray()) {
        // Every listed path is under /dev/.
        EXPECT_TRUE(p[QStringLiteral("path")].toString().startsWith(QLatin1String("/dev/")));
        // Every entry carries a state text for people to read.
        EXPECT_FALSE(p[QStringLiteral("stateText")].toString().isEmpty());
    }
}

TEST(CliPuertos, ErroresDeUso) {
    // puertos does not take a network address, --resumido or --puerto; each one is a usage error,
    // status 64.
    for (const QStringList& args :
         {QStringList{"puertos", "tcp://127.0.0.1:4001"}, QStringList{"puertos", "--resumido"},
          QStringList{"puertos", "--puerto", "/dev/ttyS0"}}) {
        // Each refused form runs on its own, and its stderr is shown on failure.
        const Salida s = Correr(args);
        EXPECT_EQ(s.codigo, 64) << args.join(' ').toStdString() << "\n" << s.err;
    }
}

TEST(CliRed, ConexionRechazadaDiceLaDireccionYFallaEnseguida) {
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves an
    // address where nothing listens, so the connection is refused.
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
    const QString direccion = QStringLiteral("tcp://127.0.0.1:%1").arg(libre.serverPort());
    libre.close();
    const Salida s = Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("--puerto"), direccion});
    // A refused connection fails like any port that cannot be opened, with 2.
    EXPECT_EQ(s.codigo, 2);
    // The message names the address exactly as given, followed by a colon and the reason.
    EXPECT_NE(s.err.find("No se pudo abrir el puerto " + direccion.toStdString() + ": "),
              std::string::npos)
        << s.err;
    // The reason says the connection was refused.
    EXPECT_NE(s.err.find("rechazó la conexión"), std::string::npos) << s.err;
    // The summary box follows, as for the other failed opens.
    EXPECT_NE(s.err.find(kCajaResumen), std::string::npos) << s.err;
    // Under 3 s: the refusal is reported at once, without waiting for a deadline.
    EXPECT_LT(s.ms, 3000);
}

// An address without a port is refused as a usage error.
TEST(CliRed, DireccionInvalidaEsErrorDeUso) {
    const Salida s = Correr({QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("--puerto"), QStringLiteral("tcp://127.0.0.1")});
    EXPECT_EQ(s.codigo, 64);
    // The message says the network address is not valid.
    EXPECT_NE(s.err.find("Dirección de red inválida"), std::string::npos) << s.err;
}

TEST(CliRed, PorSer2netConTraza) {
    // Skipped when ser2net cannot be found; the skip message says where it is installed.
    if (prueba::Ser2net::Programa().isEmpty())
        GTEST_SKIP() << "ser2net no está instalado: scripts/dependencias.sh lo instala";
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    // ser2net is given the simulated printer's device to serve over the network.
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // prueba::Ser2net serves the simulator's device over the network; Direccion gives the address
    // to connect to.
    prueba::Ser2net servidor(dispositivo);
    // Error() explains a server that did not start.
    ASSERT_TRUE(servidor.Iniciar()) << servidor.Error();
    const Salida s =
        Correr({QStringLiteral("fechas"), QStringLiteral("1/3/2021"), QStringLiteral("31/3/2021"),
                QStringLiteral("--traza"), QStringLiteral("--puerto"),
                QString::fromStdString(servidor.Direccion())});
    // The request succeeds with status 0 through the server.
    EXPECT_EQ(s.codigo, 0) << s.err;
    // Over the network the trace says the line settings are set by the server.
    EXPECT_NE(s.err.find("los fija el servidor"), std::string::npos) << s.err;
    // The frame starts with the same bytes as in PorFechas, so it crossed the server unchanged.
    EXPECT_NE(s.err.find("3A 1C FS 32 31 30 33 30 31"), std::string::npos) << s.err;
    // Exactly one frame reached the simulator through the server.
    EXPECT_EQ(impresora.Tramas(), 1);
}

// The saved choice is taken when --puerto is not given, and --puerto wins over it.
TEST(CliEleccion, ElPuertoGuardadoSinPuertoEnLaLinea) {
    // The device that the saved choice will name.
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // This folder holds the saved choice for the two runs below.
    QTemporaryDir carpeta;
    // prueba::NombreEstable gives a name inside carpeta for the simulator's device; that name is
    // what gets saved.
    const std::string estable = prueba::NombreEstable(carpeta, dispositivo);
    // Saved under this workstation's identity, as the program will look it up.
    ASSERT_TRUE(EleccionPuerto({carpeta.path()}, ProveedorIdentidad().Identidad())
                    .Guardar(estable)
                    .guardado);

    // The fourth member lists the folders where the program looks for a saved choice.
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
    // No --puerto is given, so the saved choice is used.
    EXPECT_EQ(Principal({"numeros", "1", "2", "--json"}, entorno), 0);
    // stdout holds the JSON, read once here.
    const std::string salida = Contenido(entorno.salida);
    // stderr is read only so that its file gets closed.
    Contenido(entorno.errores);
    // The JSON reports the saved name, not the device it leads to.
    EXPECT_EQ(Json(salida)[QStringLiteral("port")], QJsonValue(QString::fromStdString(estable)));
    // One frame, sent to the device named by the saved choice.
    EXPECT_EQ(impresora.Tramas(), 1);

    // A second run with the same saved choice and a port given on the command line.
    EntornoCli otro{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
    // --puerto wins over the saved choice: the missing device fails with 2, even though the saved
    // one works.
    EXPECT_EQ(
        Principal({"numeros", "1", "2", "--json", "--puerto", "/dev/cotelor-cli-json-no-existe"},
                  otro),
        2);
    // stderr is read only so that its file gets closed.
    Contenido(otro.errores);
    // The JSON reports the port from the command line.
    EXPECT_EQ(Json(Contenido(otro.salida))[QStringLiteral("port")],
              QJsonValue(QStringLiteral("/dev/cotelor-cli-json-no-existe")));
    // The count stays at 1, so nothing went to the saved device.
    EXPECT_EQ(impresora.Tramas(), 1);
}

// Writes this workstation's saved port, as the Puerto dialog would, into
// `carpeta`; the file's path, or empty when it could not be written.
QString EleccionGuardada(const QTemporaryDir& carpeta, const QByteArray& puerto) {
    // The file the program looks for by name in each folder.
    const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
    QFile f(archivo);
    // An empty path tells the caller the file could not be written.
    if (!f.open(QIODevice::WriteOnly)) return {};
    // The section is named by this workstation's identity in upper case, followed by "Puerto". The
    // value follows "Puerto=" exactly as given, spaces and control bytes included.
    f.write("[" + QString::fromStdString(ProveedorIdentidad().Identidad()).toUpper().toUtf8() +
            "Puerto]\nPuerto=" + puerto + "\n");
    // The caller names this path in the messages it expects.
    return archivo;
}

// The serial lines this machine's kernel writes its console to (as it says
// in /sys/class/tty/console/active): `puertos` lists each as in use by the
// system, `buscar` passes it over, and a request to it is refused, saying
// why. Nothing is written to it.
TEST(CliConsola, LaConsolaDelSistemaNoSeUsa) {
    // The kernel lists the terminals it writes its console to on one line, separated by spaces.
    QFile activa(QStringLiteral("/sys/class/tty/console/active"));
    QStringList consolas;
    // Reads at most 4096 bytes. simplified() drops the trailing line break and repeated spaces, so
    // split(' ') gives one name per piece.
    if (activa.open(QIODevice::ReadOnly))
        for (const QByteArray& nombre : activa.read(4096).simplified().split(' ')) {
            // Each name is a device under /dev.
            const QString ruta = QStringLiteral("/dev/") + QString::fromLocal8Bit(nombre);
            struct stat datos {};
            // A serial line, not the screen's virtual terminals.
            if (!nombre.isEmpty() && nombre.startsWith("ttyS") &&
                stat(QFile::encodeName(ruta).constData(), &datos) == 0 && S_ISCHR(datos.st_mode))
                consolas << ruta;
        }
    // Skipped on systems whose console is not on a serial line.
    if (consolas.isEmpty()) GTEST_SKIP() << "el sistema no escribe su consola en un puerto serie";
    // Each console line is checked on its own, three ways.
    for (const QString& consola : consolas) {
        const std::string ruta = consola.toStdString();
        // Only the two output files are given; the other members keep their defaults.
        EntornoCli entorno{std::tmpfile(), std::tmpfile()};
        // Asked about the console line, puertos ends with 1.
        EXPECT_EQ(Principal({"puertos", ruta, "--json"}, entorno), 1) << ruta;
        // The one port listed.
        const QJsonObject puerto =
            Json(Contenido(entorno.salida))[QStringLiteral("ports")][0].toObject();
        // stderr is read only so that its file gets closed.
        Contenido(entorno.errores);
        // The console line is in use, and its holder is marked as the system.
        EXPECT_EQ(puerto[QStringLiteral("state")], QJsonValue(QStringLiteral("inUse"))) << ruta;
        EXPECT_EQ(puerto[QStringLiteral("holder")][QStringLiteral("system")], QJsonValue(true))
            << ruta;
        // The state text starts with "en uso por el sistema".
        EXPECT_TRUE(puerto[QStringLiteral("stateText")].toString().startsWith(
            QStringLiteral("en uso por el sistema")))
            << ruta;

        // buscar's status is not checked; only its JSON is.
        EntornoCli busqueda{std::tmpfile(), std::tmpfile()};
        // The search is run on the console line alone.
        Principal({"buscar", ruta, "--json"}, busqueda);
        Contenido(busqueda.errores);
        const QJsonObject buscar = Json(Contenido(busqueda.salida));
        // The JSON is turned back into text and searched for a "skipped" key anywhere, whatever
        // level it sits at.
        EXPECT_NE(QJsonDocument(buscar).toJson().indexOf("\"skipped\""), -1)
            << QJsonDocument(buscar).toJson().toStdString();

        // A real request to the console line.
        EntornoCli pedido{std::tmpfile(), std::tmpfile()};
        // The request must fail, with any nonzero status.
        EXPECT_NE(Principal({"numeros", "1", "2", "--puerto", ruta}, pedido), 0) << ruta;
        // stdout is read only so that its file gets closed.
        Contenido(pedido.salida);
        const std::string errores = Contenido(pedido.errores);
        // The reason given is that the system writes its own messages there.
        EXPECT_NE(errores.find("el sistema escribe allí sus propios mensajes"), std::string::npos)
            << errores;
    }
}

// A saved choice that cannot work stops the request before anything is sent,
// naming the file and the problem; nothing falls back to the first serial port.
TEST(CliEleccion, UnPuertoGuardadoRotoNoSeReemplazaPorOtro) {
    QTemporaryDir carpeta;
    // A saved network address without a port, so it can never work.
    const QString archivo = EleccionGuardada(carpeta, "tcp://127.0.0.1");
    // An empty path means the choice file could not be written.
    ASSERT_FALSE(archivo.isEmpty());
    QTemporaryDir registro;
    // The log's path; the failed choice must still be logged there.
    const std::string log = registro.filePath(QStringLiteral("cierres.log")).toStdString();
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
    // A broken saved choice ends with 78, and --registro must still record the attempt.
    EXPECT_EQ(Principal({"numeros", "1", "2", "--json", "--registro", log}, entorno), 78);
    // stdout holds the JSON, read once here.
    const QJsonObject json = Json(Contenido(entorno.salida));
    const std::string errores = Contenido(entorno.errores);
    // The message names the choice file and says it does not work.
    EXPECT_NE(errores.find(archivo.toStdString() + " no sirve"), std::string::npos) << errores;
    // The message also says that nothing went to the printer.
    EXPECT_NE(errores.find("no se envió nada a la impresora"), std::string::npos) << errores;
    // Only the error: no box of an exchange, since none was tried.
    EXPECT_EQ(errores.find(kTituloResultado), std::string::npos) << errores;
    // The JSON's exit code matches, and it reports the saved address as the port.
    EXPECT_EQ(json[QStringLiteral("exitCode")], QJsonValue(78));
    // The port field is the address exactly as saved.
    EXPECT_EQ(json[QStringLiteral("port")], QJsonValue(QStringLiteral("tcp://127.0.0.1")));
    QFile lineas(QString::fromStdString(log));
    // Asserted: the log must exist even though nothing was sent.
    ASSERT_TRUE(lineas.open(QIODevice::ReadOnly));
    // The whole file parses as one object, so it holds a single line.
    const QJsonObject linea = QJsonDocument::fromJson(lineas.readAll()).object();
    // The log line's result names the broken saved choice, and it carries the saved address.
    EXPECT_EQ(linea[QStringLiteral("result")],
              QJsonValue(QStringLiteral("puerto-guardado-invalido")));
    // The logged port is the saved address as written.
    EXPECT_EQ(linea[QStringLiteral("port")], QJsonValue(QStringLiteral("tcp://127.0.0.1")));
}

// An empty saved port (Puerto= in this workstation's section) is a broken
// choice too: it stops the request naming the file, and no frame goes to the
// first serial port.
TEST(CliEleccion, UnPuertoGuardadoVacioDetieneElPedido) {
    QTemporaryDir carpeta;
    // Only spaces after "Puerto=": the message calls the line empty.
    const QString archivo = EleccionGuardada(carpeta, "  ");
    // An empty path means the choice file could not be written.
    ASSERT_FALSE(archivo.isEmpty());
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
    // An empty saved port is a broken choice too: status 78.
    EXPECT_EQ(Principal({"numeros", "1", "2", "--json"}, entorno), 78);
    // stdout holds the JSON, read once here.
    const QJsonObject json = Json(Contenido(entorno.salida));
    const std::string errores = Contenido(entorno.errores);
    // The message names the file and says that the Puerto= line is empty.
    EXPECT_NE(errores.find(archivo.toStdString() + " no sirve: la línea Puerto= está vacía"),
              std::string::npos)
        << errores;
    // The message also says that nothing went to the printer.
    EXPECT_NE(errores.find("no se envió nada a la impresora"), std::string::npos) << errores;
    EXPECT_EQ(json[QStringLiteral("exitCode")], QJsonValue(78));
    // With no usable address, the JSON's port is an empty string.
    EXPECT_EQ(json[QStringLiteral("port")], QJsonValue(QString()));
}

// A saved address with a control character is a broken choice: nothing is
// sent, and the file is named.
TEST(CliEleccion, UnPuertoGuardadoConUnCaracterDeControlEsUnaEleccionRota) {
    QTemporaryDir carpeta;
    // An ESC byte inside the saved address; the message must name it as U+001B.
    const QString archivo = EleccionGuardada(carpeta, "/dev/tty\x1b[2JS0");
    // An empty path means the choice file could not be written.
    ASSERT_FALSE(archivo.isEmpty());
    EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
    // A control character makes the choice broken: status 78.
    EXPECT_EQ(Principal({"numeros", "1", "2"}, entorno), 78);
    // stdout is read only so that its file gets closed.
    Contenido(entorno.salida);
    // stderr holds the message checked below.
    const std::string errores = Contenido(entorno.errores);
    EXPECT_NE(errores.find(archivo.toStdString() +
                           " no sirve: la dirección guardada tiene un carácter de control "
                           "(U+001B)"),
              std::string::npos)
        << errores;
}

// Something that is not a file in the saved choice's place (a FIFO nobody
// writes, a folder) is a broken choice: refused at once with the file named
// and what it is, and nothing sent anywhere.
TEST(CliEleccion, LoQueNoEsUnArchivoEsUnaEleccionRota) {
    // Each case, with the words that must follow "no sirve: " in the message.
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"fifo", "es una tubería con nombre (FIFO), no un archivo"},
        {"carpeta", "es una carpeta, no un archivo"}};
    // Each case gets its own folder and run.
    for (const auto& [caso, queEs] : casos) {
        // A new folder for each case.
        QTemporaryDir carpeta;
        // The choice file's own name is taken by the FIFO or by the folder.
        const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
        // Nobody writes to this FIFO, so a plain open for reading would wait forever.
        if (std::string(caso) == "fifo")
            ASSERT_EQ(mkfifo(QFile::encodeName(archivo).constData(), 0644), 0);
        else
            ASSERT_TRUE(QDir().mkdir(archivo));
        // The fourth member points the program at this case's folder.
        EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0, {carpeta.path().toStdString()}};
        // Times the whole run, to show the refusal does not wait.
        QElapsedTimer reloj;
        reloj.start();
        // Both cases end with 78.
        EXPECT_EQ(Principal({"numeros", "1", "2", "--json"}, entorno), 78) << caso;
        // Under 5 s, so the FIFO was not opened and waited on.
        EXPECT_LT(reloj.elapsed(), 5000) << caso;
        const QJsonObject json = Json(Contenido(entorno.salida));
        const std::string errores = Contenido(entorno.errores);
        // The message names the file and says what it is instead of a file.
        EXPECT_NE(errores.find("El puerto guardado para esta estación en " + archivo.toStdString() +
                               " no sirve: " + queEs),
                  std::string::npos)
            << errores;
        // The message also says that nothing went to the printer.
        EXPECT_NE(errores.find("no se envió nada a la impresora"), std::string::npos) << errores;
        EXPECT_EQ(json[QStringLiteral("exitCode")], QJsonValue(78)) << caso;
        // Nothing usable was read, so the JSON's port is an empty string.
        EXPECT_EQ(json[QStringLiteral("port")], QJsonValue(QString())) << caso;
    }
}

// The real program finds the choice in the user's configuration folder.
TEST(CliEleccion, ElProgramaLeeLaCarpetaDelUsuario) {
    // The saved choice below will name this simulator's device.
    sim::SimuladorEnHilo impresora(Con(Escenario::Normal));
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty());
    // Stands as the user's configuration folder for this run.
    QTemporaryDir config;
    // The saved name is made inside the config folder for the simulator's device.
    const std::string estable = prueba::NombreEstable(config, dispositivo);
    // Saved under the cotelor folder inside it, under this workstation's identity.
    ASSERT_TRUE(EleccionPuerto({config.filePath(QStringLiteral("cotelor"))},
                               ProveedorIdentidad().Identidad())
                    .Guardar(estable)
                    .guardado);
    // Set up by hand, without Preparar, so the configuration folder can be changed.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME points the program at the temporary folder; LC_ALL=C keeps the messages in
    // the C locale.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    // No --puerto is given: the port can only come from the saved choice.
    p.start(QStringLiteral(COTELOR_CLI), {QStringLiteral("numeros"), QStringLiteral("1"),
                                          QStringLiteral("2"), QStringLiteral("--json")});
    // Asserted: a run still going after 30 s leaves nothing to check.
    ASSERT_TRUE(p.waitForFinished(30000));
    // stdout is read before the skip check, so the run has already ended by then.
    const std::string salida = p.readAllStandardOutput().toStdString();
    // Unless the build folder itself holds a choice, which would be read first.
    if (QFile::exists(QFileInfo(QStringLiteral(COTELOR_CLI)).absolutePath() + "/" +
                      QLatin1String(kArchivoEleccion)))
        GTEST_SKIP() << "el directorio de los programas tiene su propia elección";
    // Status 0 with stderr shown on failure.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The port reported is the saved name from the user's folder.
    EXPECT_EQ(Json(salida)[QStringLiteral("port")], QJsonValue(QString::fromStdString(estable)));
    // One frame, sent to the simulator the saved choice leads to.
    EXPECT_EQ(impresora.Tramas(), 1);
}

}  // namespace
}  // namespace cotelor

namespace cotelor {
namespace {

// A port that opens, counts the settings it is given and takes no frame.
class PuertoContador final : public PuertoSerie {
  public:
    // Keeps a reference to the caller's counter, so the counter must outlive the port.
    explicit PuertoContador(int& ajustes) : ajustes_(ajustes) {}
    // Every call counts, and each one is accepted.
    bool Settings(const std::string&) override {
        ++ajustes_;
        return true;
    }
    // Reports only what the last SetPortOpen call set.
    bool PortOpen() const override { return abierto_; }
    // Opening always succeeds. Closing returns a default-built ResultadoApertura.
    ResultadoApertura SetPortOpen(bool abrir) override {
        abierto_ = abrir;
        return abierto_ ? ResultadoApertura::Abierto() : ResultadoApertura{};
    }
    // Never has input waiting, so every read below finds nothing.
    int InBufferCount() override { return 0; }
    // Nothing ever arrives on the line.
    std::string Input() override { return {}; }
    // Every write fails, so a request fails once it tries to send; the settings are applied before
    // that.
    bool Output(const std::string&) override { return false; }
    // Returns at once instead of waiting, so a request ends quickly.
    void EsperarEntrada(Segundos) override {}

  private:
    // The caller's counter, raised by each Settings call.
    int& ajustes_;
    // Starts closed until the program opens the port.
    bool abierto_ = false;
};

// Each request, and each check of probar and buscar, applies the line settings
// once: in the open, not once more before it.
TEST(CliApertura, LosAjustesSeAplicanUnaVezPorPedido) {
    // Two requests, one with --traza, and one probar run, each with its own counter.
    const std::vector<std::vector<std::string>> pedidos = {
        {"numeros", "1", "2", "--puerto", "/dev/cotelor-contador"},
        {"numeros", "1", "2", "--puerto", "/dev/cotelor-contador", "--traza"},
        {"probar", "--puerto", "/dev/cotelor-contador"},
    };
    for (const auto& args : pedidos) {
        // A new count for each run.
        int ajustes = 0;
        // Only the output files and the clock scale are given.
        EntornoCli entorno{std::tmpfile(), std::tmpfile(), 1.0};
        // crearPuerto is replaced, so every port Principal creates is a PuertoContador sharing
        // this run's counter, whatever the address.
        entorno.crearPuerto = [&ajustes](const DireccionPuerto&) {
            return std::make_unique<PuertoContador>(ajustes);
        };
        // The status is not checked, since this port takes no frame; only the count matters.
        Principal(args, entorno);
        // stdout is read only so that its file gets closed.
        Contenido(entorno.salida);
        // stderr is kept to show what happened if the count is wrong.
        const std::string err = Contenido(entorno.errores);
        // Exactly one application of the settings per run, the one made when the port opens.
        EXPECT_EQ(ajustes, 1) << args[0] << " " << args.back() << "\n" << err;
    }
}

}  // namespace
}  // namespace cotelor
