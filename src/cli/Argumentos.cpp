/*
 * Turns cotelor-cli's command line into an Argumentos value or an ErrorDeUso whose text is in
 * Spanish, and builds the help text. LeerArgumentos registers every option with QCommandLineParser
 * and answers --help and --version before anything else. It then reads the values shared by all
 * commands, takes the command from the first positional argument and refuses options that belong
 * to other commands. ComoSeEscribio recovers the user's own spelling of an option for those
 * messages. LeerMes reads the AAAA-MM form of --mes, and RangoDelMes turns a month into its first
 * and last day.
 */
#include "cli/Argumentos.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "platform/desktop/FechaRegional.h"

namespace cotelor {

namespace {

// The argument as the user wrote it, for an option Qt names without its dashes.
std::string ComoSeEscribio(const std::vector<std::string>& args, const QString& nombre) {
    // Qt hands back the bare option name, so the raw arguments are searched for one that carries
    // it.
    const std::string buscado = nombre.toStdString();
    for (const std::string& arg : args) {
        // After "--" every argument is positional, so nothing past it can be the option.
        if (arg == "--") break;
        // The option's name starts after its leading dashes.
        const std::size_t guiones = arg.find_first_not_of('-');
        // guiones == 0 means no leading dash (a command or value); npos means only dashes ("-" or
        // "--"). Neither can name an option.
        if (guiones == 0 || guiones == std::string::npos) continue;
        // The name runs up to any '='; with no '=' find gives npos and substr takes the rest.
        // Example: "--mess=3" yields "mess", so "--mess=3" is returned whole.
        if (arg.substr(guiones, arg.find('=') - guiones) == buscado) return arg;
    }
    // Not found: a one-letter name gets one dash ("q" gives "-q"), any other name two.
    return (nombre.size() == 1 ? "-" : "--") + buscado;
}

// AAAA-MM, month 01 to 12.
std::optional<std::chrono::year_month> LeerMes(const QString& texto) {
    // The year has four digits with no leading zero (1000 to 9999) and the month exactly two. The
    // regex is static, so it is compiled once.
    static const QRegularExpression forma(QStringLiteral("^([1-9]\\d{3})-(\\d{2})$"));
    const QRegularExpressionMatch partes = forma.match(texto);
    if (!partes.hasMatch()) return std::nullopt;
    // The pattern lets any two digits through as the month, so "2024-13" and "2024-00" get this
    // far.
    const std::chrono::year_month mes{std::chrono::year{partes.captured(1).toInt()},
                                      std::chrono::month{partes.captured(2).toUInt()}};
    // ok() is false for month 0 or 13 and up, so those give nullopt.
    if (!mes.ok()) return std::nullopt;
    return mes;
}

}  // namespace

// Checks run in a fixed order: help, version, parse errors, shared values, the command, foreign
// options, then each command's own rules. The first failure is the one reported.
std::variant<Argumentos, ErrorDeUso> LeerArgumentos(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    // "-h" and "--help" alike; a single dash never packs several letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    const QCommandLineOption resumido(QStringLiteral("resumido"), {});
    const QCommandLineOption traza(QStringLiteral("traza"), {});
    const QCommandLineOption json(QStringLiteral("json"), {});
    const QCommandLineOption simulador(QStringLiteral("simulador"), {});
    const QCommandLineOption puerto(QStringLiteral("puerto"), {}, QStringLiteral("DISPOSITIVO"));
    const QCommandLineOption parametros(QStringLiteral("parametros"), {}, QStringLiteral("TEXTO"));
    const QCommandLineOption mes(QStringLiteral("mes"), {}, QStringLiteral("AAAA-MM"));
    const QCommandLineOption mesAnterior(QStringLiteral("mes-anterior"), {});
    const QCommandLineOption registro(QStringLiteral("registro"), {}, QStringLiteral("ARCHIVO"));
    const QCommandLineOption silencioso({QStringLiteral("q"), QStringLiteral("silencioso")}, {});
    const QCommandLineOption velocidades(QStringLiteral("velocidades"), {},
                                         QStringLiteral("LISTA"));
    const QCommandLineOption guardar(QStringLiteral("guardar"), {});
    const QCommandLineOption esperaMaxima(QStringLiteral("espera-maxima"), {},
                                          QStringLiteral("SEGUNDOS"));
    parser.addOptions({ayuda, version, resumido, traza, json, simulador, puerto, parametros, mes,
                       mesAnterior, registro, silencioso, velocidades, guardar, esperaMaxima});

    // QCommandLineParser::parse treats the first entry as the program name, so one is put in front
    // of the user's arguments.
    QStringList lista{QStringLiteral("cotelor-cli")};
    for (const std::string& arg : args) lista << QString::fromLocal8Bit(arg.c_str());
    // The result is kept but not looked at yet, so "--help --bogus" still gives the help.
    const bool leido = parser.parse(lista);

    Argumentos a;
    if (parser.isSet(ayuda)) {
        a.accion = Argumentos::Accion::Ayuda;
        return a;
    }
    if (parser.isSet(version)) {
        a.accion = Argumentos::Accion::Version;
        return a;
    }
    // Qt's own error text is not used: the message is rebuilt from the arguments.
    if (!leido) {
        const QStringList desconocidas = parser.unknownOptionNames();
        if (!desconocidas.isEmpty())
            return ErrorDeUso{"opción desconocida: " + ComoSeEscribio(args, desconocidas.front())};
        // The only other failure Qt reports is an option left without its value.
        const std::string nombre = args.empty() ? std::string("--puerto") : args.back();
        return ErrorDeUso{"falta el valor de la opción " + nombre.substr(0, nombre.find('='))};
    }

    a.resumido = parser.isSet(resumido);
    a.traza = parser.isSet(traza);
    a.json = parser.isSet(json);
    a.simulador = parser.isSet(simulador);
    a.silencioso = parser.isSet(silencioso);
    if (parser.isSet(puerto)) {
        const QString valor = parser.value(puerto);
        // Set but empty, as with "--puerto=", is refused instead of being treated as no port.
        if (valor.isEmpty()) return ErrorDeUso{"el dispositivo de --puerto está vacío"};
        a.puerto = valor.toLocal8Bit().toStdString();
    }
    if (parser.isSet(parametros))
        a.parametros = parser.value(parametros).toLocal8Bit().toStdString();
    if (parser.isSet(registro)) {
        const QString valor = parser.value(registro);
        if (valor.isEmpty()) return ErrorDeUso{"el archivo de --registro está vacío"};
        a.registro = valor.toLocal8Bit().toStdString();
    }

    // --espera-maxima is read as a floating-point number of seconds, so fractions pass.
    if (parser.isSet(esperaMaxima)) {
        bool numero = false;
        const double segundos = parser.value(esperaMaxima).toDouble(&numero);
        // The test is written negated so that a NaN, which fails every comparison, is refused too.
        // Values below 1 second or above kEsperaMaximaTope are refused.
        if (!numero || !(segundos >= 1 && Segundos(segundos) <= kEsperaMaximaTope))
            return ErrorDeUso{
                "--espera-maxima espera los segundos que puede durar la espera de "
                "la respuesta, de 1 a 86400: \"" +
                parser.value(esperaMaxima).toLocal8Bit().toStdString() + "\""};
        a.esperaMaxima = Segundos(segundos);
    }

    // Checked after both are read, whatever order they were given in.
    if (a.simulador && a.puerto)
        return ErrorDeUso{"--puerto y --simulador no pueden usarse juntas"};
    const QStringList posicionales = parser.positionalArguments();
    // The command is the first positional argument. Without one, only help or version could have
    // gone through.
    if (posicionales.isEmpty()) return ErrorDeUso{"falta el comando (fechas o numeros)"};
    a.comando = posicionales[0].toLocal8Bit().toStdString();
    // Each command takes only its own options.
    const auto soloLasSuyas =
        [&](std::initializer_list<const QCommandLineOption*> ajenas) -> std::optional<ErrorDeUso> {
        for (const QCommandLineOption* ajena : ajenas)
            if (parser.isSet(*ajena))
                return ErrorDeUso{"la opción " + ComoSeEscribio(args, ajena->names().back()) +
                                  " no se usa con " + a.comando};
        return std::nullopt;
    };
    // Every positional argument after the command becomes a device name.
    const auto restantes = [&] {
        for (qsizetype i = 1; i < posicionales.size(); ++i)
            a.dispositivos.push_back(posicionales[i].toLocal8Bit().toStdString());
    };
    // puertos accepts only --json and -q/--silencioso besides device names.
    if (a.comando == "puertos") {
        if (auto e = soloLasSuyas({&resumido, &traza, &simulador, &puerto, &parametros, &mes,
                                   &mesAnterior, &registro, &velocidades, &guardar, &esperaMaxima}))
            return *e;
        a.accion = Argumentos::Accion::Puertos;
        restantes();
        return a;
    }
    // probar takes its port from --puerto or the simulator, never a positional value.
    if (a.comando == "probar") {
        if (auto e =
                soloLasSuyas({&resumido, &mes, &mesAnterior, &registro, &velocidades, &guardar}))
            return *e;
        if (posicionales.size() > 1)
            return ErrorDeUso{"probar no lleva valores: el puerto se da con --puerto"};
        a.accion = Argumentos::Accion::Probar;
        return a;
    }
    // buscar refuses --simulador and --puerto. Its devices are positional, and --velocidades and
    // --guardar belong to it alone.
    if (a.comando == "buscar") {
        if (auto e = soloLasSuyas({&resumido, &simulador, &puerto, &mes, &mesAnterior, &registro}))
            return *e;
        a.accion = Argumentos::Accion::Buscar;
        a.guardar = parser.isSet(guardar);
        restantes();
        // rfind(prefix, 0) == 0 is a prefix test; a network address cannot be scanned as a serial
        // port.
        for (const std::string& d : a.dispositivos)
            if (d.rfind("tcp://", 0) == 0)
                return ErrorDeUso{"buscar prueba puertos serie: " + d +
                                  " es una dirección de red (use probar --puerto " + d + ")"};
        if (parser.isSet(velocidades)) {
            // Each comma-separated entry is checked by LeerParametros with ",n,8,1" appended, and
            // only its baud rate is kept. Example: "9600, 19200" is trimmed to "9600" and "19200",
            // giving {9600, 19200}.
            for (const QString& v : parser.value(velocidades).split(QLatin1Char(','))) {
                const auto ajustes = LeerParametros(v.trimmed().toStdString() + ",n,8,1");
                if (!ajustes)
                    return ErrorDeUso{
                        "--velocidades espera velocidades separadas por comas "
                        "(por ejemplo 9600,19200): \"" +
                        v.toLocal8Bit().toStdString() + "\""};
                a.velocidades.push_back(ajustes->baudios);
            }
        }
        return a;
    }
    // The buscar-only options are refused here before the command name is checked. "cotelor-cli
    // xyz --guardar" therefore reports the option, not the unknown command.
    if (auto e = soloLasSuyas({&velocidades, &guardar})) return *e;
    if (a.comando != "fechas" && a.comando != "numeros")
        return ErrorDeUso{"comando desconocido: " + a.comando +
                          " (se espera fechas, numeros, puertos, probar o buscar)"};

    // A month replaces DESDE and HASTA.
    if (parser.isSet(mes) && parser.isSet(mesAnterior))
        return ErrorDeUso{"--mes y --mes-anterior no pueden usarse juntas"};
    // A month stands in for DESDE and HASTA, so no further positional values are allowed.
    if (parser.isSet(mes) || parser.isSet(mesAnterior)) {
        const std::string opcion = parser.isSet(mes) ? "--mes" : "--mes-anterior";
        if (a.comando != "fechas") return ErrorDeUso{opcion + " sólo vale con el comando fechas"};
        // Size 1 means only the command was given.
        if (posicionales.size() != 1)
            return ErrorDeUso{opcion + " reemplaza a DESDE y HASTA: no se dan juntos"};
        a.mesAnterior = parser.isSet(mesAnterior);
        if (parser.isSet(mes)) {
            const std::string texto = parser.value(mes).toLocal8Bit().toStdString();
            // The regex lets years 1000 to 9999 through. AnioEnRango narrows that, and MotivoAnio
            // words the reason.
            a.mes = LeerMes(parser.value(mes));
            if (!a.mes)
                return ErrorDeUso{"--mes espera un mes como AAAA-MM (por ejemplo 2024-02): \"" +
                                  texto + "\""};
            if (!AnioEnRango(static_cast<int>(a.mes->year())))
                return ErrorDeUso{"--mes " + MotivoAnio(parser.value(mes)).toStdString()};
        }
        // desde and hasta stay empty on this path; mes or mesAnterior carry the range.
        return a;
    }
    // Command, DESDE and HASTA make three. The message counts the values given: "fechas 1/1/24"
    // says "se dieron 1".
    if (posicionales.size() != 3)
        return ErrorDeUso{"el comando " + a.comando +
                          " lleva dos valores, DESDE y HASTA (se dieron " +
                          std::to_string(posicionales.size() - 1) + ")" +
                          (a.comando == "fechas" ? ", o --mes AAAA-MM o --mes-anterior" : "")};
    // Stored as typed; this function does not check the dates or numbers themselves.
    a.desde = posicionales[1].toLocal8Bit().toStdString();
    a.hasta = posicionales[2].toLocal8Bit().toStdString();
    return a;
}

// Gives the first and last day of the month as "AAAA-MM-DD". std::chrono::last picks the month's
// real length, so 2024-02 gives ("2024-02-01", "2024-02-29").
std::pair<std::string, std::string> RangoDelMes(std::chrono::year_month mes) {
    const auto texto = [](std::chrono::year_month_day dia) {
        // Sixteen bytes hold the ten characters of a four-digit year plus the terminator. snprintf
        // bounds the write either way.
        char fecha[16];
        std::snprintf(fecha, sizeof fecha, "%04d-%02u-%02u", static_cast<int>(dia.year()),
                      static_cast<unsigned>(dia.month()), static_cast<unsigned>(dia.day()));
        return std::string(fecha);
    };
    // mes / day{1} builds the first day, and mes / last the last day.
    return {texto(mes / std::chrono::day{1}), texto(mes / std::chrono::last)};
}

// dispositivoPorDefecto and kParametrosPorDefecto are spliced into the text, so the help shows
// this run's defaults. The exit statuses listed here are only text.
std::string TextoDeAyuda(const std::string& dispositivoPorDefecto) {
    return "Uso: cotelor-cli fechas DESDE HASTA [opciones]\n"
           "     cotelor-cli fechas (--mes AAAA-MM | --mes-anterior) [opciones]\n"
           "     cotelor-cli numeros DESDE HASTA [opciones]\n"
           "     cotelor-cli puertos [DISPOSITIVO...] [--json]\n"
           "     cotelor-cli probar [--puerto DISPOSITIVO] [--parametros TEXTO] [--json]\n"
           "     cotelor-cli buscar [DISPOSITIVO...] [--velocidades LISTA] [--guardar] [--json]\n"
           "\n"
           "Pide a la impresora fiscal que imprima su informe de auditoría de cierres Z.\n"
           "\n"
           "Comandos:\n"
           "  fechas DESDE HASTA    por rango de fechas (comando 0x3A): día, mes y año en el\n"
           "                        orden de la configuración regional (sin ella, el día\n"
           "                        primero), separados por / - o ., con el año de 2 o 4\n"
           "                        cifras; o aaaa-mm-dd. Un año de 2 cifras es del 2000 al\n"
           "                        2099; uno de 4 cifras fuera de 2000 a 2099 se rechaza.\n"
           "  numeros DESDE HASTA   por rango de números de cierre Z (comando 0x3B), de 1 a 4\n"
           "                        dígitos cada uno.\n"
           "  puertos [DISPOSITIVO...]\n"
           "                        lista los puertos serie del sistema (o sólo los dados) y\n"
           "                        dice si se pueden abrir ahora; no escribe nada en ellos.\n"
           "                        Con dispositivos nombrados, sale con 1 si alguno no se\n"
           "                        puede usar ahora.\n"
           "  probar                prueba la conexión: envía sólo un pedido de estado\n"
           "                        (comando 0x2A, que no imprime nada) y dice qué volvió:\n"
           "                        la impresora responde, silencio, eco, bytes ilegibles,\n"
           "                        rechazo u ocupada. Sale con 0 sólo si responde.\n"
           "  buscar [DISPOSITIVO...]\n"
           "                        prueba así cada puerto (por omisión, todos los que lista\n"
           "                        puertos), salteando los que tiene otro programa, y dice\n"
           "                        dónde responde la impresora. Sale con 0 si la encontró.\n"
           "\n"
           "Opciones:\n"
           "  --resumido            informe resumido (tipo \"T\"); si no, detallado (\"D\")\n"
           "  --puerto DISPOSITIVO  puerto serie, o tcp://EQUIPO:PUERTO para una impresora detrás\n"
           "                        de un servidor de puertos serie (por omisión: el elegido en\n"
           "                        esta estación, si no " +
           dispositivoPorDefecto +
           ")\n"
           "  --parametros TEXTO    parámetros de la línea, \"baudios,paridad,bits de datos,bits\n"
           "                        de parada\" (por omisión \"" +
           kParametrosPorDefecto +
           "\"); si se rechazan,\n"
           "                        quedan los de omisión\n"
           "  --traza               muestra en stderr cada trama enviada y cada byte recibido,\n"
           "                        en hexadecimal\n"
           "  --json                escribe el resultado en stdout como un objeto JSON\n"
           "  --simulador           usa el simulador de impresora incorporado\n"
           "  --mes AAAA-MM         con fechas, en lugar de DESDE y HASTA: el mes entero,\n"
           "                        del primer al último día\n"
           "  --mes-anterior        con fechas, en lugar de DESDE y HASTA: el mes anterior\n"
           "                        al de hoy en el calendario de la computadora\n"
           "  --registro ARCHIVO    agrega al ARCHIVO una línea JSON por pedido; si no se\n"
           "                        puede escribir, no se envía nada (estado 64)\n"
           "  -q, --silencioso      no escribe nada si el pedido sale bien (para cron)\n"
           "  --velocidades LISTA   con buscar: cada velocidad a probar, separadas por comas\n"
           "                        (por ejemplo 9600,19200); si no, la de --parametros\n"
           "  --guardar             con buscar: guarda el primer puerto encontrado como el\n"
           "                        de esta estación (un pseudo-terminal, /dev/pts/N, no: su\n"
           "                        número cambia; sí un enlace a él)\n"
           "  --espera-maxima SEGUNDOS\n"
           "                        lo más que puede durar la espera de la respuesta, con\n"
           "                        los avisos de ocupada que la alargan (por omisión 1800,\n"
           "                        media hora; probar y buscar esperan 15 como máximo)\n"
           "  --help                muestra esta ayuda\n"
           "  --version             muestra la versión\n"
           "\n"
           "Estado de salida:\n"
           "  0   la impresora aceptó el comando y su estado es correcto\n"
           "  1   la impresora respondió, pero su estado indica un error; puertos: alguno\n"
           "      de los nombrados no se puede usar ahora\n"
           "  2   falló la comunicación (sin respuesta, línea cortada, NAK, respuesta\n"
           "      rechazada, puerto que no se pudo abrir); probar: la impresora no respondió;\n"
           "      buscar: no se encontró\n"
           "  64  error de uso, fecha o número inválido, o registro que no se puede\n"
           "      escribir (no se envía nada)\n"
           "  70  falla interna\n"
           "  78  el puerto guardado para esta estación no sirve (no se envía nada);\n"
           "      buscar --guardar: la impresora respondió, pero no se pudo guardar\n";
}

}  // namespace cotelor
