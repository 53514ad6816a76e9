#pragma once

// What the commands of cotelor-cli share: where one run writes, its exit
// codes, and the words of --json for the states of a port.

#include <QJsonObject>
#include <QString>
#include <string>

#include "cli/Principal.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

// sysexits.h: usage error, internal software error, configuration error.
inline constexpr int kSalidaUso = 64;
inline constexpr int kSalidaFalla = 70;
inline constexpr int kSalidaConfiguracion = 78;
// sysexits.h EX_IOERR: the request went well, but its line in the log could not
// be written.
inline constexpr int kSalidaRegistro = 74;
// A printer that did not answer, or a port that could not be used.
inline constexpr int kSalidaComunicacion = 2;

// One run of the program: where it writes, and the JSON object it fills.
struct Corrida {
    const EntornoCli& entorno;
    QJsonObject& json;
    bool silencioso = false;

    // A line of the program's own on stderr: "cotelor-cli: ...". Each of the
    // three writes one line, with any control character (a line feed too)
    // written visibly escaped.
    void Decir(const std::string& texto) const;
    // The same, but not with --silencioso: it is no failure.
    void Avisar(const std::string& texto) const;
    // A line for the user on stdout, but not with --silencioso.
    void Informar(const std::string& texto) const;
};

QString Latin1(const std::string& s);

// "free", "inUse", "permissionDenied", "absent", "notAPort", "error".
QString ClaveEstado(EstadoPuerto estado);
// Why a port did not open, in the same words, and the network's own.
QString ClaveFallo(FalloApertura fallo);
// {"state", "holder", "text"}, with holder null when unknown; `estado` in the
// words above.
QJsonObject FalloDeApertura(const QString& estado, const std::optional<PoseedorPuerto>& poseedor,
                            const std::string& texto);

}  // namespace cotelor
