// cotelor-simulador: a fiscal printer on a pseudo-terminal, for trying the
// programs without hardware. Prints its device and serves until SIGINT,
// SIGTERM or SIGHUP. It never reads its standard input, so a script may start
// it with that closed, at end of file or on /dev/zero; whoever starts it ends
// it with a signal.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interfaces/Salidas.h"
#include "simulator/SimuladorImpresora.h"
#include "simulator/Sistema.h"

namespace {

using cotelor::sim::Escenario;
using cotelor::sim::Opciones;

using cotelor::kSalidaUso;

// Printed to standard output by --help, which then exits with success; it lists the options
// LeerArgumentos accepts.
constexpr const char* kAyuda =
    "Uso: cotelor-simulador [opciones]\n"
    "Simula una impresora fiscal en una pseudoterminal. Escribe la ruta del\n"
    "dispositivo en una línea y atiende tramas hasta recibir SIGINT, SIGTERM o\n"
    "SIGHUP. No lee su entrada estándar.\n"
    "\n"
    "  --estado-impresora HEX   estado de la impresora en la respuesta (por omisión 0600);\n"
    "                           cualquier otro texto corto, o vacío, para probar un\n"
    "                           estado que no se puede leer\n"
    "  --estado-fiscal HEX      estado fiscal en la respuesta (por omisión 0600), igual\n"
    "  --escenario NOMBRE       normal, ocupado, nak, silencio, checksum, secuencia,\n"
    "                           comando, corto, basura, byte-a-byte, eco, desaparece,\n"
    "                           aleatorio, charlatan, inunda, ocupado-sin-fin\n"
    "                           (por omisión normal)\n"
    "  --segundos-ocupado N     duración del escenario ocupado (por omisión 2)\n"
    "  --semilla N              semilla del escenario aleatorio (por omisión 1)\n"
    "  --enlace RUTA            enlace simbólico que apunta siempre al dispositivo actual\n"
    "  --help                   muestra esta ayuda\n"
    "  --version                muestra la versión\n";

// Thrown by LeerArgumentos and caught in main, which prints mensaje with a hint to --help and
// exits with kSalidaUso.
struct ErrorDeUso {
    std::string mensaje;
};

// A status text goes into the reply as is: up to eight printable characters,
// so a client can be tried on words it cannot read ("", "ZZZZ", "18000"),
// never on a control code that would break the frame itself.
bool EsTextoDeEstado(std::string_view texto) {
    // Empty text passes, so a reply with empty status fields can be tried.
    if (texto.size() > 8) return false;
    // Only 0x20 to 0x7E: where char is signed, bytes above 0x7F come out negative and fail the
    // first test.
    for (const char c : texto)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Accepts only text stod consumes whole, from 0 to 3600: "2.5" gives 2.5, while "2s", "-1", "nan"
// and "inf" give nothing, and stod's throw on "" or "x" is caught into nothing too.
std::optional<double> Numero(const std::string& texto) {
    try {
        std::size_t usados = 0;
        const double valor = std::stod(texto, &usados);
        if (usados == texto.size() && valor >= 0 && valor <= 3600) return valor;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// stoul takes a leading minus and wraps it, so "-1" would parse; the front() check refuses it, and
// front() never sees empty text because stoul throws first. The 0xFFFFFFFF cap keeps the cast
// lossless where unsigned long is wider than 32 bits.
std::optional<unsigned> Natural(const std::string& texto) {
    try {
        std::size_t usados = 0;
        const unsigned long valor = std::stoul(texto, &usados);
        if (usados == texto.size() && texto.front() != '-' && valor <= 0xFFFFFFFFul)
            return static_cast<unsigned>(valor);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

enum class Accion { Servir, Ayuda, Version };

// Reads the arguments once, in order: a later option overwrites an earlier one, --help or
// --version returns as soon as it is reached, and an error in an option before it throws first.
Accion LeerArgumentos(const std::vector<std::string>& argumentos, Opciones& opciones) {
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nombre = argumentos[i];
        std::optional<std::string> valor;
        // "--name=value" is split in place; only names starting with "--" are split, so "-h=x"
        // stays one unknown word.
        if (const auto igual = nombre.find('='); nombre.starts_with("--") && igual != nombre.npos) {
            valor = nombre.substr(igual + 1);
            nombre.resize(igual);
        }
        if (nombre == "--help" || nombre == "-h") return Accion::Ayuda;
        if (nombre == "--version") return Accion::Version;

        // Takes the inline value if there was one, else consumes the next argument and advances i
        // so the loop skips it, even when that argument itself starts with "--"; an option last on
        // the line without "=" throws.
        const auto conValor = [&]() -> std::string {
            if (valor) return *valor;
            if (i + 1 >= argumentos.size())
                throw ErrorDeUso{"falta el valor de la opción " + nombre};
            return argumentos[++i];
        };
        // Both status options share the same check, and the ternary picks the field to assign.
        if (nombre == "--estado-impresora" || nombre == "--estado-fiscal") {
            const auto texto = conValor();
            if (!EsTextoDeEstado(texto))
                throw ErrorDeUso{"el valor de " + nombre +
                                 " debe ser un texto de hasta 8 caracteres imprimibles "
                                 "(una impresora manda 4 dígitos hexadecimales): \"" +
                                 texto + "\""};
            (nombre == "--estado-fiscal" ? opciones.estadoFiscal : opciones.estadoImpresora) =
                texto;
        } else if (nombre == "--escenario") {
            const auto texto = conValor();
            const auto escenario = cotelor::sim::EscenarioPorNombre(texto);
            if (!escenario) throw ErrorDeUso{"escenario desconocido: \"" + texto + "\""};
            opciones.escenario = *escenario;
        } else if (nombre == "--segundos-ocupado") {
            const auto texto = conValor();
            const auto segundos = Numero(texto);
            if (!segundos)
                throw ErrorDeUso{"--segundos-ocupado espera un número de 0 a 3600: \"" + texto +
                                 "\""};
            opciones.segundosOcupado = *segundos;
        } else if (nombre == "--semilla") {
            const auto texto = conValor();
            const auto semilla = Natural(texto);
            if (!semilla)
                throw ErrorDeUso{"--semilla espera un entero no negativo: \"" + texto + "\""};
            opciones.semilla = *semilla;
        } else if (nombre == "--enlace") {
            // "--enlace=" yields an empty value and is refused, since an empty enlace in Opciones
            // means no link.
            opciones.enlace = conValor();
            if (opciones.enlace.empty()) throw ErrorDeUso{"--enlace espera una ruta"};
        } else {
            // Reports the argument as typed, with any "=value" still attached.
            throw ErrorDeUso{"opción desconocida: \"" + argumentos[i] + "\""};
        }
    }
    return Accion::Servir;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Built first so that exec later runs the event loop that waits for the end signal.
    QCoreApplication aplicacion(argc, argv);
    QCoreApplication::setApplicationName("cotelor-simulador");
    QCoreApplication::setApplicationVersion(QStringLiteral(COTELOR_VERSION));

    Opciones opciones;
    try {
        const std::vector<std::string> argumentos(argv + 1, argv + argc);
        switch (LeerArgumentos(argumentos, opciones)) {
            case Accion::Ayuda:
                std::cout << kAyuda;
                return EXIT_SUCCESS;
            case Accion::Version:
                std::cout << "cotelor-simulador " << COTELOR_VERSION << '\n';
                return EXIT_SUCCESS;
            case Accion::Servir:
                break;
        }
    } catch (const ErrorDeUso& error) {
        std::cerr << "cotelor-simulador: " << error.mensaje << "\n"
                  << "Use --help para ver las opciones.\n";
        // Usage errors exit with kSalidaUso; failures to start, below, exit with EXIT_FAILURE.
        return kSalidaUso;
    }

    // Installed before the simulator starts: a signal that arrives before the notifier exists
    // leaves its byte in the pipe and still ends the loop once exec runs.
    const int senales = cotelor::sim::DescriptorDeSenalesDeFin();
    if (senales < 0) {
        std::cerr << "cotelor-simulador: no se pudieron atender las señales de fin\n";
        return EXIT_FAILURE;
    }

    // The simulator answers on its own thread; this thread only waits for the end signal.
    cotelor::sim::SimuladorEnHilo simulador(opciones);
    const std::string dispositivo = simulador.Iniciar();
    if (dispositivo.empty()) {
        std::cerr << "cotelor-simulador: no se pudo abrir la pseudoterminal: " << simulador.Error()
                  << '\n';
        return EXIT_FAILURE;
    }
    // endl flushes, so a script reading the first line of the output gets the path at once.
    std::cout << dispositivo << std::endl;

    // The pipe's read end becoming readable calls quit; exec then returns, and simulador is
    // destroyed as main returns.
    QSocketNotifier alTerminar(senales, QSocketNotifier::Read);
    QObject::connect(&alTerminar, &QSocketNotifier::activated, &aplicacion,
                     &QCoreApplication::quit);
    return QCoreApplication::exec();
}
