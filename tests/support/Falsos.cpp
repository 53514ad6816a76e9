/*
 * Fakes for the serial port and the desktop that drive the link through a simulated clock.
 * PuertoFalso keeps scheduled bursts in a time-ordered multimap: Entregar appends those that are
 * due to an input string, and Input hands that string out one byte at a time. PlataformaFalsa
 * shares that port and owns `reloj`. DoEvents delivers at the current time, while EsperarEntrada
 * jumps the clock to the next burst or hang-up, or else to the wait's limit. PuertoAnotador only
 * records the operations it gets and throws on the named one; Trama and CuerpoRespuesta build
 * frames.
 */
#include "support/Falsos.h"

#include <stdexcept>

#include "fiscal/link/pfComunicacion.h"

namespace cotelor::prueba {

bool PuertoFalso::Settings(const std::string& texto) {
    operaciones.push_back("Settings");
    if (texto.empty()) return false;
    ajustes = texto;
    return true;
}

ResultadoApertura PuertoFalso::SetPortOpen(bool abrir) {
    operaciones.push_back(abrir ? "Open" : "Close");
    // A failed open leaves `abierto`, `colgado` and any scheduled hang-up as they were.
    if (abrir && abrirFalla) return {};
    abierto = abrir;
    colgado = false;
    colgarEn = -1;
    return abierto ? ResultadoApertura::Abierto() : ResultadoApertura{};
}

std::string PuertoFalso::Input() {
    if (leidos >= entrada.size()) return {};
    if (alLeer) alLeer();
    return std::string(1, entrada[leidos++]);
}

bool PuertoFalso::Output(const std::string& datos) {
    if (!abierto || escrituraFalla) return false;
    escrito += datos;
    tramas.push_back(datos);
    if (alEscribir) alEscribir(datos);
    return true;
}

double PuertoFalso::Entregar(double ahora) {
    // Bursts due by the hang-up still arrive. Example: colgarEn 5, bursts at 4 and 6, ahora 7: the
    // burst at 4 is delivered, the one at 6 stops the loop and is then cleared below.
    while (!pendientes.empty() && pendientes.begin()->first <= ahora &&
           (colgarEn < 0 || pendientes.begin()->first <= colgarEn)) {
        entrada += pendientes.begin()->second;
        pendientes.erase(pendientes.begin());
    }
    if (colgarEn >= 0 && colgarEn <= ahora) {
        colgado = true;
        colgarEn = -1;
        pendientes.clear();
    }
    // The input is compacted only once every byte has been read, so unread bytes are never
    // dropped.
    if (leidos > 4096 && leidos == entrada.size()) {
        entrada.clear();
        leidos = 0;
    }
    double proxima = pendientes.empty() ? -1.0 : pendientes.begin()->first;
    if (colgarEn >= 0 && (proxima < 0 || colgarEn < proxima)) proxima = colgarEn;
    return proxima;
}

void PlataformaFalsa::DoEvents() {
    ++cesiones;
    puerto_.Entregar(reloj);
}

void PlataformaFalsa::EsperarEntrada(PuertoSerie&, Segundos espera) {
    ++esperas;
    const double segundos = espera.count();
    // A negative wait counts as zero; the 1e-6 lets an event due exactly at the limit count as
    // inside it.
    const double limite = reloj + (segundos > 0 ? segundos : 0) + 1e-6;
    // A line that hangs up during the wait ends it, as on a real port; one hung
    // up before has nothing to wake the wait.
    const bool colgadaAntes = puerto_.Colgado();
    const double proxima = puerto_.Entregar(reloj);
    if (puerto_.InBufferCount() > 0 || (!colgadaAntes && puerto_.Colgado())) return;
    // The clock stops at the event rather than at the limit, so the caller sees the bytes at their
    // scheduled time.
    if (proxima >= 0 && proxima <= limite) {
        reloj = std::max(reloj, proxima);
        puerto_.Entregar(reloj);
    } else {
        reloj = limite;
    }
}

bool PuertoAnotador::PortOpen() const {
    if (falla_ == "PortOpen") throw std::runtime_error("PortOpen");
    return abierto_;
}

ResultadoApertura PuertoAnotador::SetPortOpen(bool abrir) {
    Anotar(abrir ? "Abrir" : "Cerrar");
    abierto_ = abrir;
    return abierto_ ? ResultadoApertura::Abierto() : ResultadoApertura{};
}

bool PuertoAnotador::Anotar(const std::string& operacion) {
    operaciones.push_back(operacion);
    // This is a prefix match, so a `falla` of "Settings" fails "Settings 9600,n,8,1". The
    // operation is recorded before the throw.
    if (!falla_.empty() && operacion.rfind(falla_, 0) == 0) throw std::runtime_error(operacion);
    return true;
}

std::string Trama(const std::string& cuerpo) {
    // The checksum covers STX through ETX.
    const std::string sinCrc = STX + cuerpo + ETX;
    return sinCrc + ChecksumTexto(sinCrc);
}

std::string CuerpoRespuesta(const std::string& trama, const std::string& impresora,
                            const std::string& fiscal) {
    // These are the two characters after the request's STX.
    return trama.substr(1, 2) + FS + impresora + FS + fiscal;
}

}  // namespace cotelor::prueba
