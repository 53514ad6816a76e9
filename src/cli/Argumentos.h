#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/interfaces/Parametros.h"
#include "platform/interfaces/Tiempo.h"

namespace cotelor {

struct Argumentos {
    enum class Accion { Ejecutar, Ayuda, Version, Puertos, Probar, Buscar };
    Accion accion = Accion::Ejecutar;
    std::string comando;  // "fechas", "numeros", "puertos", "probar" or "buscar"
    std::string desde;
    std::string hasta;
    bool resumido = false;
    bool traza = false;
    bool json = false;
    bool simulador = false;
    bool silencioso = false;  // -q: nothing on success (cron mails only failures)
    std::optional<std::string> puerto;
    std::string parametros = kParametrosPorDefecto;
    std::vector<std::string> dispositivos;  // puertos, buscar: the devices (none: all)
    std::vector<int> velocidades;           // buscar: each speed to try (none: the settings')
    bool guardar = false;                   // buscar: save the first port found
    // fechas for a whole month instead of DESDE and HASTA: the one given, or
    // the one before today's.
    std::optional<std::chrono::year_month> mes;
    bool mesAnterior = false;
    std::optional<std::string> registro;  // --registro ARCHIVO
    // --espera-maxima: the longest the reply may keep a request waiting, busy
    // notices included (unset: the link's default).
    std::optional<Segundos> esperaMaxima;
};

inline constexpr Segundos kEsperaMaximaTope{86400};

struct ErrorDeUso {
    std::string mensaje;
};

// Reads the command line (without the program name): the command and its two
// values as positional arguments, options anywhere. "--" ends the options.
std::variant<Argumentos, ErrorDeUso> LeerArgumentos(const std::vector<std::string>& args);

// The first and last day of the month as yyyy-mm-dd, the date form read alike
// under every regional setting.
std::pair<std::string, std::string> RangoDelMes(std::chrono::year_month mes);

std::string TextoDeAyuda(const std::string& dispositivoPorDefecto);

}  // namespace cotelor
