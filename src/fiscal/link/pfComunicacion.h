#pragma once

// The printer link: frames, checksum, sequence numbers, reception of the reply
// and one complete command exchange. Everything runs on the caller's thread;
// waits block in the event loop through the port and the platform.

#include <string>

#include "pfConstantes.h"

namespace cotelor {

// Link state kept between calls.
extern short pfNumeroSecuencia;  // 0 until first used, then 32..127
extern bool pfHuboRespuesta;     // set by the first accepted reply, never cleared
extern short pfReintentos;       // error count of the running exchange

// Frame and sending.
bool PFEnviaPaquete(int comando, const std::string& datos);
std::string PFCalculaCRC(const std::string& texto);
short PFProximaSecuencia(const std::string& modo);
void PFVaciaEntrada();
void PFMuestraError(const std::string& mensaje);

// Reception: each stage answers pfVerdadero, pfFalso or pfNak.
short PFEsperaInicio();
short PFLeePaquete();
short PFControlaCRC();

// One exchange and the reply table.
bool PFEjecutaComando(int comando, short& camposEsperados);
void PFLimpiaCampos();
std::string UPRN_sacarcampo(const std::string& texto, short n);

// Checksum text of a byte string by the frame rule (the last four upper-case hex
// digits of the sum); no length check, no box.
std::string ChecksumTexto(const std::string& texto);

// Back to the state of a fresh start (tests, soak runs): link statics and shared
// variables emptied.
void PFReiniciarEstado();

}  // namespace cotelor
