#include "platform/ports/PuertoTraza.h"

#include <array>

namespace cotelor {

namespace {

constexpr std::array<const char*, 32> kNombresControl{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace

std::string VolcadoHex(const std::string& bytes) {
    std::string r;
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        if (!r.empty()) r += ' ';
        r += hex;
        if (c < kNombresControl.size()) {
            r += ' ';
            r += kNombresControl[c];
        } else if (c == 0x7F) {
            r += " DEL";
        }
    }
    return r;
}

PuertoTraza::PuertoTraza(PuertoSerie& interior, std::FILE* salida)
    : interior_(interior), salida_(salida) {}

PuertoTraza::~PuertoTraza() {
    VolcarRecibido();
}

void PuertoTraza::Linea(const std::string& texto) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
    std::fprintf(salida_, "traza [%8.3f s] %s\n", s, texto.c_str());
    std::fflush(salida_);
}

void PuertoTraza::VolcarRecibido() {
    if (recibido_.empty()) return;
    Linea("recibido (" + std::to_string(recibido_.size()) + " bytes): " + VolcadoHex(recibido_));
    recibido_.clear();
}

bool PuertoTraza::Settings(const std::string& texto) {
    const bool ok = interior_.Settings(texto);
    Linea("parámetros \"" + texto + "\": " + (ok ? "aplicados" : "rechazados"));
    return ok;
}

bool PuertoTraza::SetPortOpen(bool abrir) {
    VolcarRecibido();
    const bool ok = interior_.SetPortOpen(abrir);
    if (!abrir)
        Linea("puerto cerrado");
    else if (ok)
        Linea("puerto abierto");
    else
        Linea("no se pudo abrir el puerto: " + interior_.UltimoFalloTexto());
    return ok;
}

std::string PuertoTraza::Input() {
    std::string c = interior_.Input();
    recibido_ += c;
    return c;
}

bool PuertoTraza::Output(const std::string& datos) {
    VolcarRecibido();
    const bool ok = interior_.Output(datos);
    Linea(std::string(ok ? "enviado" : "NO enviado") + " (" + std::to_string(datos.size()) +
          " bytes): " + VolcadoHex(datos));
    return ok;
}

void PuertoTraza::EsperarEntrada(std::chrono::microseconds limite) {
    if (interior_.InBufferCount() <= 0) VolcarRecibido();
    interior_.EsperarEntrada(limite);
}

}  // namespace cotelor
