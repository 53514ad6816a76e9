// cotelor: the window that asks the fiscal printer for its audit report of Z
// closures.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "app/FrmCotelor.h"
#include "app/Pantalla.h"
#include "fiscal/actions/AccionesPuerto.h"
#include "platform/desktop/FinOrdenado.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/interfaces/Salidas.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "simulator/SimuladorIncorporado.h"

namespace {

using cotelor::kSalidaSinPantalla;
using cotelor::kSalidaUso;

constexpr const char* kUso = "Uso: cotelor [--puerto DISPOSITIVO] [--simulador]\n";
constexpr const char* kAyuda =
    "Pide a la impresora fiscal el informe de auditoría de cierres Z.\n\n"
    "  --puerto DISPOSITIVO  dispositivo serie de la impresora, o tcp://EQUIPO:PUERTO\n"
    "                        si está detrás de un servidor de puertos serie (por\n"
    "                        defecto, el elegido en esta estación con F2; si no hay\n"
    "                        ninguno, el primer puerto serie)\n"
    "  --simulador           usar el simulador de impresora incorporado\n"
    "  --help                muestra esta ayuda\n"
    "  --version             muestra la versión\n\n"
    "La ventana necesita una pantalla; sin ella no hace nada (para pedir el informe\n"
    "sin ventana, use cotelor-cli).\n";

void Escribir(const QString& texto) {
    std::fputs(texto.toLocal8Bit().constData(), stderr);
}

QStringList Argumentos(int argc, char** argv) {
    QStringList lista;
    for (int i = 0; i < argc; ++i) lista << QString::fromLocal8Bit(argv[i]);
    return lista;
}

struct Opciones {
    QString puerto;
    bool simulador = false;
};

// Parses the options; on a usage error or --help/--version returns the exit
// status to leave with.
std::optional<int> LeerOpciones(const QStringList& argumentos, Opciones& opciones) {
    // The help text is our own, in Spanish: the options carry no descriptions.
    QCommandLineParser parser;
    const QCommandLineOption puerto(QStringLiteral("puerto"), {}, QStringLiteral("DISPOSITIVO"));
    const QCommandLineOption simulador(QStringLiteral("simulador"), {});
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    parser.addOptions({puerto, simulador, ayuda, version});
    if (!parser.parse(argumentos)) {
        // Qt's own error text is English; --puerto is the only option with a value.
        const QStringList desconocidas = parser.unknownOptionNames();
        const QString motivo =
            desconocidas.isEmpty()
                ? QStringLiteral("falta el DISPOSITIVO de --puerto")
                : QStringLiteral("opción desconocida \"%1\"").arg(desconocidas.front());
        Escribir(QStringLiteral("cotelor: %1\n").arg(motivo) + QString::fromUtf8(kUso));
        return kSalidaUso;
    }
    if (parser.isSet(ayuda)) {
        std::fputs(kUso, stdout);
        std::fputs(kAyuda, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("cotelor %s\n", COTELOR_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Escribir(QStringLiteral("cotelor: argumento inesperado \"%1\"\n")
                     .arg(parser.positionalArguments().front()));
        return kSalidaUso;
    }
    if (parser.isSet(puerto) && parser.isSet(simulador)) {
        Escribir(QStringLiteral("cotelor: --puerto y --simulador no pueden usarse juntas\n"));
        return kSalidaUso;
    }
    opciones.puerto = parser.value(puerto);
    opciones.simulador = parser.isSet(simulador);
    return std::nullopt;
}

// Without a display the window cannot open, and nothing else is done in its
// place: whoever starts it over a remote shell to see whether it starts must
// not get a report out of the printer.
int SinPantalla(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Opciones opciones;
    if (auto salida = LeerOpciones(Argumentos(argc, argv), opciones)) return *salida;
    Escribir(QStringLiteral(
        "cotelor: la ventana necesita una pantalla y no hay ninguna (DISPLAY y WAYLAND_DISPLAY "
        "están vacías); no se envió nada a la impresora.\n"
        "Para pedir el informe sin ventana use cotelor-cli (cotelor-cli --help).\n"));
    return kSalidaSinPantalla;
}

}  // namespace

int main(int argc, char** argv) {
    if (!cotelor::HayPantalla(argc, argv)) return SinPantalla(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cotelor"));
    QApplication::setApplicationVersion(QStringLiteral(COTELOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("cotelor"));

    Opciones opciones;
    if (auto salida = LeerOpciones(QApplication::arguments(), opciones)) return *salida;

    // --puerto, else this workstation's saved choice, else the first serial port.
    std::optional<std::string> opcion;
    if (!opciones.puerto.isEmpty()) opcion = opciones.puerto.toStdString();
    cotelor::PuertoDeCorrida corrida;
    if (!opciones.simulador)
        corrida = cotelor::ElegirPuertoDeCorrida(
            opcion, cotelor::EleccionPuerto(cotelor::CarpetasDeLaEstacion(),
                                            cotelor::ProveedorIdentidad().Identidad()));
    if (!corrida.errorOpcion.empty()) {
        Escribir(QStringLiteral("cotelor: %1\n").arg(QString::fromStdString(corrida.errorOpcion)));
        return corrida.Salida();
    }
    cotelor::PuertoElegido& elegido = corrida.elegido;
    // A broken saved choice opens the window all the same, with no port: each
    // request then says what is wrong, and the Puerto dialog mends it.
    if (!elegido.error.isEmpty()) Escribir(QStringLiteral("cotelor: %1\n").arg(elegido.error));

    cotelor::SimuladorIncorporado simulador;
    if (opciones.simulador) {
        elegido.origen = cotelor::OrigenPuerto::Simulador;
        elegido.direccion = simulador.Iniciar();
        if (elegido.direccion.empty()) {
            Escribir(QStringLiteral("cotelor: no se pudo iniciar el simulador: %1\n")
                         .arg(QString::fromStdString(simulador.Error())));
            return 1;
        }
        elegido.valor = *cotelor::LeerDireccion(elegido.direccion);
    }

    cotelor::ComponentesVentana componentes;
    if (elegido.valor) componentes.puerto = cotelor::CrearPuerto(*elegido.valor);
    // The window names the port as it was given or saved.
    componentes.direccionPuerto = elegido.direccion;
    componentes.origenPuerto = elegido.origen;
    componentes.errorPuerto = elegido.error;
    cotelor::FrmCotelor ventana(std::move(componentes));
    // Told to end in the middle of a request, the port is let go of first.
    const cotelor::FinOrdenado fin([&ventana] { ventana.LiberarPuerto(); });
    ventana.show();
    return QApplication::exec();
}
