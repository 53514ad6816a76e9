#include "Argumentos.h"

namespace cotelor {

std::variant<Argumentos, ErrorDeUso> LeerArgumentos(const std::vector<std::string>& args) {
    Argumentos a;
    std::vector<std::string> posicionales;
    bool soloPosicionales = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (soloPosicionales || arg.size() < 2 || arg[0] != '-') {
            posicionales.push_back(arg);
            continue;
        }
        if (arg == "--") {
            soloPosicionales = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            a.accion = Argumentos::Accion::Ayuda;
            return a;
        }
        if (arg == "--version") {
            a.accion = Argumentos::Accion::Version;
            return a;
        }
        if (arg == "--resumido") {
            a.resumido = true;
        } else if (arg == "--traza") {
            a.traza = true;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--simulador") {
            a.simulador = true;
        } else {
            const std::size_t igual = arg.find('=');
            const std::string nombre = arg.substr(0, igual);
            if (nombre != "--puerto" && nombre != "--parametros")
                return ErrorDeUso{"opción desconocida: " + arg};
            std::string valor;
            if (igual != std::string::npos) {
                valor = arg.substr(igual + 1);
            } else if (i + 1 < args.size()) {
                valor = args[++i];
            } else {
                return ErrorDeUso{"falta el valor de la opción " + nombre};
            }
            if (nombre == "--puerto") {
                if (valor.empty()) return ErrorDeUso{"el dispositivo de --puerto está vacío"};
                a.puerto = valor;
            } else {
                a.parametros = valor;
            }
        }
    }

    if (a.simulador && a.puerto)
        return ErrorDeUso{"--puerto y --simulador no pueden usarse juntas"};
    if (posicionales.empty()) return ErrorDeUso{"falta el comando (fechas o numeros)"};
    a.comando = posicionales[0];
    if (a.comando != "fechas" && a.comando != "numeros")
        return ErrorDeUso{"comando desconocido: " + a.comando + " (se espera fechas o numeros)"};
    if (posicionales.size() != 3)
        return ErrorDeUso{"el comando " + a.comando +
                          " lleva dos valores, DESDE y HASTA (se dieron " +
                          std::to_string(posicionales.size() - 1) + ")"};
    a.desde = posicionales[1];
    a.hasta = posicionales[2];
    return a;
}

std::string TextoDeAyuda(const std::string& dispositivoPorDefecto) {
    return "Uso: cotelor-cli fechas DESDE HASTA [opciones]\n"
           "     cotelor-cli numeros DESDE HASTA [opciones]\n"
           "\n"
           "Pide a la impresora fiscal que imprima su informe de auditoría de cierres Z.\n"
           "\n"
           "Comandos:\n"
           "  fechas DESDE HASTA    por rango de fechas (comando 0x3A). Fechas como d/m/aaaa,\n"
           "                        d/m/aa, aaaa-mm-dd o en la forma corta de la configuración\n"
           "                        regional; solo cuentan los dos últimos dígitos del año.\n"
           "  numeros DESDE HASTA   por rango de números de cierre Z (comando 0x3B), tal como\n"
           "                        se escriben.\n"
           "\n"
           "Opciones:\n"
           "  --resumido            informe resumido (tipo \"T\"); si no, detallado (\"D\")\n"
           "  --puerto DISPOSITIVO  puerto serie (por omisión: " +
           dispositivoPorDefecto +
           ")\n"
           "  --parametros TEXTO    parámetros de la línea, \"baudios,paridad,bits de datos,bits\n"
           "                        de parada\" (por omisión \"9600,n,8,1\"); si se rechazan,\n"
           "                        quedan los de omisión\n"
           "  --traza               muestra en stderr cada trama enviada y cada byte recibido,\n"
           "                        en hexadecimal\n"
           "  --json                escribe el resultado en stdout como un objeto JSON\n"
           "  --simulador           usa el simulador de impresora incorporado\n"
           "  --help                muestra esta ayuda\n"
           "  --version             muestra la versión\n"
           "\n"
           "Estado de salida:\n"
           "  0   la impresora aceptó el comando y su estado es correcto\n"
           "  1   la impresora respondió, pero su estado indica un error\n"
           "  2   falló la comunicación (sin respuesta, NAK, respuesta rechazada, puerto\n"
           "      cerrado)\n"
           "  64  error de uso o fecha inválida (no se envía nada)\n"
           "  70  falla interna\n";
}

}  // namespace cotelor
