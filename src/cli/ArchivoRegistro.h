#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>

namespace cotelor {

// The log's file, opened and written the system's own way. Only a regular
// file is taken, and never through a link as its last component; each text
// is appended in one write, and one that does not go out whole is taken back.
// Every failure comes back as false with its reason in Spanish in `error`.
class ArchivoRegistro {
  public:
    ArchivoRegistro() = default;
    ArchivoRegistro(const ArchivoRegistro&) = delete;
    ArchivoRegistro& operator=(const ArchivoRegistro&) = delete;
    ~ArchivoRegistro();

    // Opens (or creates) the file for appending.
    bool Abrir(const std::string& ruta, std::string& error);
    // Appends `texto` at the end, whatever others appended meanwhile.
    bool Agregar(const QByteArray& texto, std::string& error);

  private:
    std::intptr_t manija_ = -1;  // the system's handle; -1 while closed
};

}  // namespace cotelor
