#pragma once

#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/ArchivoRegistro.h"

namespace cotelor {

// One request as the log of --registro keeps it.
struct PedidoRegistrado {
    std::string hora;     // local time with its offset from UTC, ISO 8601
    std::string puesto;   // the workstation's name
    std::string comando;  // "fechas" or "numeros"
    std::string puerto;
    std::vector<std::string> campos;  // the command's fields as they went on the wire
    std::string estadoImpresora;
    std::string estadoFiscal;
    // Why the port did not open ({"state", "holder", "text"}), when it did not.
    QJsonObject falloApertura;
    // Why the exchange failed, in the words of --json ("timeout", "hungUp"...).
    std::string fallo;
    // The signal that cut the request short ("SIGTERM"), when one did, and
    // whether a frame had gone out to the printer by then.
    std::string senal;
    bool tramaEnviada = false;
};

// The log of --registro: one JSON line per request. The file is opened for
// appending before anything is sent, and each line goes out in one write, so
// the lines of programs logging to the same file at once never interleave.
// Only a regular file is taken: a FIFO would hold the run until someone reads
// it, and a device (/dev/full, /dev/null) keeps no record.
class Registro {
  public:
    Registro() = default;
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

    // Opens (or creates) the file for appending; false with the reason in Error().
    bool Abrir(const std::string& ruta);
    // Why the last step failed, in Spanish.
    std::string Error() const { return error_; }
    // Appends the request's line with its exit status. A line that does not go
    // out whole (a full disk) is taken back, leaving the file as it was; false then.
    bool Agregar(const PedidoRegistrado& pedido, int codigo);

  private:
    ArchivoRegistro archivo_;
    std::string error_;
};

// This moment on the computer's clock, local time with its offset.
std::string HoraLocalIso();

}  // namespace cotelor
