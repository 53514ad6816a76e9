#pragma once

// Frames as text: building the one to send, and judging a reply against the
// frame that went out. Pure functions: no port, no clock, no box, no state, so
// the link's procedures call them and tests take them at their word.

#include <string>

namespace cotelor {

// Checksum text of a byte string by the frame rule (the last four upper-case hex
// digits of the sum); no length check, no box.
std::string ChecksumTexto(const std::string& texto);

// The complete frame: STX, the characters of the sequence number and of the
// command, the data, ETX, and the checksum of everything from STX to ETX.
std::string ArmarTrama(short secuencia, int comando, const std::string& datos);

// The checks of a reply, each true when the reply passes it. `cuerpo` is what
// came between STX and ETX, `suma` the checksum characters read after ETX,
// `ultimoEnvio` the complete frame last sent.
bool SumaCoincide(const std::string& cuerpo, const std::string& suma);
bool SecuenciaCoincide(const std::string& cuerpo, const std::string& ultimoEnvio);
bool ComandoCoincide(const std::string& cuerpo, const std::string& ultimoEnvio);
// Our own frame came back (a shorted line, a loopback plug, a modem in echo
// mode). A printer's answer carries its status words, so it is never this.
bool EsEco(const std::string& cuerpo, const std::string& ultimoEnvio);

// The first check a reply fails, in the order they run, or Aceptada.
enum class Veredicto { Aceptada, SumaDistinta, SecuenciaDistinta, ComandoDistinto, Eco };
Veredicto VerificarRespuesta(const std::string& cuerpo, const std::string& suma,
                             const std::string& ultimoEnvio);

// The two status words that open every reply (fields 1 and 2 of the body), as
// sent; empty when a field is missing.
struct PalabrasEstado {
    std::string impresora;
    std::string fiscal;
};
PalabrasEstado EstadosDeRespuesta(const std::string& cuerpo);
// A status word the printer really sent: exactly four hexadecimal digits, in
// either case. Anything else cannot be judged, so it never passes for success.
bool EstadoLegible(const std::string& palabra);

}  // namespace cotelor
