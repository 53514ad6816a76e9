/*
 * Wraps a PuertoSerie and forwards every call to it, writing timestamped lines to `salida_`. Input
 * gathers received bytes in `recibido_`. VolcarRecibido writes them as one line before a send, an
 * open or close, a hang-up notice, a wait with nothing pending, or destruction, so each reply
 * shows after the frame that caused it. Settings given while the line is closed are held in
 * `aProbar_` and checked against the line's settings at open. `corteDicho_` limits the hang-up
 * notice to once per open or close.
 */
#include "platform/ports/PuertoTraza.h"

#include <array>

#include "platform/desktop/TextoVisible.h"

namespace cotelor {

namespace {

// Indexed by byte value, 0 through 31.
constexpr std::array<const char*, 32> kNombresControl{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace

// Example: bytes 02 41 7F give "02 STX 41 7F DEL". Spaces go only between bytes.
std::string VolcadoHex(const std::string& bytes) {
    std::string r;
    for (unsigned char c : bytes) {
        // Two hex digits plus the terminator fit.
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
    // Seconds since this tracer was constructed, when `inicio_` was set.
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
    // A failure's text may name another program, as it calls itself.
    std::fprintf(salida_, "traza [%8.3f s] %s\n", s, TextoVisible(texto).c_str());
    // Flushed so the trace is complete even if the program stops right after.
    std::fflush(salida_);
}

void PuertoTraza::VolcarRecibido() {
    if (recibido_.empty()) return;
    // The count includes the bytes left out. With reads of 3000 bytes, the first two are kept
    // (6000 bytes) and the third is only counted, giving "9000 bytes ... 3000 bytes más".
    const std::size_t total = recibido_.size() + omitidos_;
    Linea("recibido (" + std::to_string(total) + " bytes): " + VolcadoHex(recibido_) +
          (omitidos_ > 0 ? " ... (" + std::to_string(omitidos_) + " bytes más, no mostrados)"
                         : std::string()));
    recibido_.clear();
    omitidos_ = 0;
}

// The inner port decides first, and the line reports its verdict. Where the server owns the line,
// only validity is reported.
bool PuertoTraza::Settings(const std::string& texto) {
    const bool ok = interior_.Settings(texto);
    const std::string cabeza = "parámetros \"" + texto + "\": ";
    if (!interior_.LineaPropia()) {
        // The device server sets its line by its own configuration.
        Linea(cabeza + (ok ? "válidos, pero la velocidad, la paridad y los bits de la línea los "
                             "fija el servidor: aquí sólo se comprobaron"
                           : "rechazados"));
        return ok;
    }
    // A rejected text does not replace a pending `aProbar_`. While closed, the report names what
    // the open will still try; otherwise it names what is in force.
    if (!ok) {
        std::string siguen;
        if (!interior_.PortOpen() && aProbar_)
            siguen = "; al abrir se probarán \"" + *aProbar_ + "\"";
        else if (const auto vigentes = interior_.AjustesEnVigor())
            siguen = "; siguen \"" + TextoDeParametros(*vigentes) + "\"";
        Linea(cabeza + "rechazados" + siguen);
    } else if (interior_.PortOpen()) {
        Linea(cabeza + "aplicados");
    } else {
        aProbar_ = texto;
        Linea(cabeza + "se probarán al abrir el puerto");
    }
    return ok;
}

// Pending input is dumped before the state changes, so it is attributed to the old line. The
// hang-up flag is reset so a cut of the new line is reported.
ResultadoApertura PuertoTraza::SetPortOpen(bool abrir) {
    VolcarRecibido();
    ResultadoApertura r = interior_.SetPortOpen(abrir);
    corteDicho_ = false;
    if (!abrir) {
        Linea("puerto cerrado");
    } else if (r.abierto) {
        Linea("puerto abierto");
        DecirAjustesAlAbrir();
    } else {
        // The system's or library's own words, which the Spanish text leaves out.
        Linea("no se pudo abrir el puerto: " + r.texto +
              (r.detalle.empty() ? std::string() : " (el sistema dice: " + r.detalle + ")"));
    }
    // Cleared after any open attempt, failed or not, since the text was meant for that open.
    // DecirAjustesAlAbrir has already read it.
    if (abrir) aProbar_.reset();
    return r;
}

void PuertoTraza::DecirAjustesAlAbrir() {
    const std::optional<Parametros> vigentes = interior_.AjustesEnVigor();
    if (!interior_.LineaPropia() || !vigentes) return;
    const std::string enVigor = "\"" + TextoDeParametros(*vigentes) + "\"";
    if (!aProbar_) {
        Linea("parámetros en vigor: " + enVigor);
    } else if (LeerParametros(*aProbar_) == vigentes) {
        Linea("parámetros \"" + *aProbar_ + "\": la línea los tomó");
    } else {
        // A driver may refuse them, or open and keep what it can do (a
        // pseudo-terminal keeps 8 bits without parity).
        Linea("parámetros \"" + *aProbar_ + "\": la línea no los tomó; siguen " + enVigor);
    }
}

// Pending bytes are dumped first so they appear before the notice.
void PuertoTraza::NotarCorte(int quedan) {
    if (corteDicho_ || !interior_.Colgado()) return;
    corteDicho_ = true;
    VolcarRecibido();
    std::string texto = interior_.LineaPropia()
                            ? "la línea se cortó: el dispositivo falló o el otro extremo colgó"
                            : "la línea se cortó: el servidor cerró la conexión";
    texto += quedan > 0 ? "; quedan " + std::to_string(quedan) + " bytes recibidos antes del corte"
                        : "; no llegará nada más";
    Linea(texto);
}

// Every count query also checks for a hang-up.
int PuertoTraza::InBufferCount() {
    const int n = interior_.InBufferCount();
    NotarCorte(n);
    return n;
}

std::string PuertoTraza::Input() {
    std::string c = interior_.Input();
    // A line that floods is counted, not kept: the trace shows its first bytes.
    if (recibido_.size() < kMaxVolcado)
        recibido_ += c;
    else
        omitidos_ += c.size();
    return c;
}

// Dumping first keeps the trace in order: the reply to the previous frame, then this frame. Failed
// sends are logged too.
bool PuertoTraza::Output(const std::string& datos) {
    VolcarRecibido();
    const bool ok = interior_.Output(datos);
    Linea(std::string(ok ? "enviado" : "NO enviado") + " (" + std::to_string(datos.size()) +
          " bytes): " + VolcadoHex(datos));
    return ok;
}

// An empty buffer means the input went quiet, so whatever was gathered is written before waiting.
void PuertoTraza::EsperarEntrada(Segundos limite) {
    if (InBufferCount() <= 0) VolcarRecibido();
    interior_.EsperarEntrada(limite);
    NotarCorte(interior_.InBufferCount());
}

}  // namespace cotelor
