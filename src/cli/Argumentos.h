#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Parametros.h"

namespace cotelor {

struct Argumentos {
    enum class Accion { Ejecutar, Ayuda, Version, Puertos };
    Accion accion = Accion::Ejecutar;
    std::string comando;  // "fechas", "numeros" or "puertos"
    std::string desde;
    std::string hasta;
    bool resumido = false;
    bool traza = false;
    bool json = false;
    bool simulador = false;
    std::optional<std::string> puerto;
    std::string parametros = kParametrosPorDefecto;
    std::vector<std::string> dispositivos;  // puertos: the devices to look at (none: all)
};

struct ErrorDeUso {
    std::string mensaje;
};

// Reads the command line (without the program name): the command and its two
// values as positional arguments, options anywhere. "--" ends the options.
std::variant<Argumentos, ErrorDeUso> LeerArgumentos(const std::vector<std::string>& args);

std::string TextoDeAyuda(const std::string& dispositivoPorDefecto);

}  // namespace cotelor
