#pragma once

// What the commands of cotelor-cli share: where one run writes, its exit
// codes (Salidas.h), and the JSON of a port that did not open.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "cli/Principal.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/interfaces/Salidas.h"

namespace cotelor {

// What a run told to end (SIGINT, SIGTERM, SIGHUP) does before it ends by
// that signal; each part is set only while there is something for it to do.
struct AlInterrumpir {
    // Lets go of the port (lock file, flock, exclusive open) and clears the
    // waiting line: set by the link to the printer while it lives.
    std::function<void()> soltar;
    // Whether a frame had gone out to the printer: set with `soltar`.
    std::function<bool()> tramaEnviada;
    // Keeps the request's record (its log line, its JSON, its words on
    // stderr), given the signal and whether a frame had gone out: set until
    // the request's own record is written.
    std::function<void(int senal, bool tramaEnviada)> registrar;
};

// One run of the program: where it writes, and the JSON object it fills.
struct Corrida {
    const EntornoCli& entorno;
    QJsonObject& json;
    bool silencioso = false;
    // What an end by a signal does now; the run's own, never null in the program.
    AlInterrumpir* alInterrumpir = nullptr;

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

// The JSON of a port that did not open (or would not): {"state", "holder",
// "text", "detail"}, holder null when unknown, detail (the system's or the
// library's own words) only when there are some.
QJsonObject FalloDeApertura(const MotivoApertura& motivo);

// The holder in JSON: `pid` and `name`, and `system` true for the system's
// own console; null when there is none.
QJsonValue PoseedorJson(const std::optional<PoseedorPuerto>& poseedor);

}  // namespace cotelor
