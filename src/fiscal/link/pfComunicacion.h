#pragma once

// The printer link: frames, checksum, sequence numbers, reception of the reply
// and one complete command exchange. Everything runs on the caller's thread;
// waits block in the event loop through the port and the platform.

#include <cstddef>
#include <limits>
#include <string>

#include "fiscal/link/pfTrama.h"
#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

// Why the last exchange failed, as the link saw it: the first step that did not
// answer true. New reasons go at the end.
enum class MotivoFallo {
    Ninguno,
    ComandoRechazado,   // one of the three checks before sending
    EscrituraFallida,   // the port was not open, or the write failed
    SinRespuesta,       // a stage's deadline passed
    Nak,                // the printer refused the frame
    TramaInterrumpida,  // STX inside the body, or ETX among the checksum characters
    RespuestaCorta,     // a body of fewer than three characters
    SumaErronea,
    SecuenciaErronea,
    ComandoErroneo,
    Eco,             // our own frame came back
    LineaColgada,    // the line was hung up with the reply unfinished: nothing more could come
    RespuestaLarga,  // a body longer than any frame of this protocol
    EstadoIlegible,  // a status word that is not four hexadecimal digits
    EsperaAgotada,   // the whole wait reached its limit (busy notices without end)
};

// Why a frame did not go out (EscrituraFallida), as the port stood after the
// write: not open, hung up (the device went away, the network peer closed), or
// open and still refusing the bytes.
enum class FalloEscritura { Ninguno, PuertoCerrado, LineaColgada, NoTomada };

// Replies are bounded like frames: the sequence and command characters, then at
// most as much data as a frame may carry. This system's replies hold a dozen
// characters; a longer body is a line that talks on its own, not an answer.
inline constexpr std::size_t kMaxDatos = 2048;
inline constexpr std::size_t kMaxCuerpoRespuesta = 2 + kMaxDatos;
// A printer printing a long detailed report answers with busy notices for
// minutes; half an hour covers any report and still ends an unattended run.
inline constexpr double kEsperaMaximaPorOmision = 1800.0;

// How long one reception may wait. Whatever a line sends, every wait ends and
// nothing grows without bound.
struct LimitesRecepcion {
    double segundosEtapa = 10.0;  // each stage's deadline, before any stretch
    // What stray characters before the start may add to the first stage, in all:
    // a device that talks on its own must not keep the wait going.
    double estiramientoPorExtranos = 10.0;
    // The whole wait, from the frame gone out to the verdict, busy notices
    // included.
    double segundosTotales = kEsperaMaximaPorOmision;
    // The stages' own box (a reply too short); the connection check shows none.
    bool mostrarCajas = true;
};

// One link to one printer: all of its state, and its procedures as members. A
// fresh object is the link of a program just started. The window and the
// command line each own one; a test makes one per case.
class EnlaceFiscal {
  public:
    EnlaceFiscal(Formulario& formulario, Plataforma& plataforma)
        : pfFormulario(formulario), pfPlataforma(plataforma) {}
    EnlaceFiscal(const EnlaceFiscal&) = delete;
    EnlaceFiscal& operator=(const EnlaceFiscal&) = delete;

    // The bounds of every reception from now on.
    void FijarLimites(const LimitesRecepcion& limites) { limites_ = limites; }
    const LimitesRecepcion& Limites() const { return limites_; }
    // What came back since the last frame went out, in order (DC2 and noise
    // included), up to kMaxCaptura bytes: the connection check's evidence.
    static constexpr std::size_t kMaxCaptura = 256;
    const std::string& Captura() const { return captura_; }
    // Busy notices (DC2) since the last frame went out.
    int AvisosDeOcupada() const { return avisosOcupada_; }
    // Frames handed to an open port since this link was made, taken whole or
    // not: from the first on, the printer may have received one.
    int TramasEntregadas() const { return tramasEntregadas_; }
    // The two status words of the last verified reply (checksum, sequence and
    // command right), exactly as they came, readable or not; empty from the
    // moment a frame goes out until such a reply is taken. The reply table is
    // emptied after any failure; this is what a technician is shown.
    const PalabrasEstado& EstadosRecibidos() const { return estadosRecibidos_; }
    // Why the last frame did not go out; Ninguno once one did. What was waiting
    // on the line then is in Captura (a network server's last words).
    FalloEscritura PorQueNoSalio() const { return noSalio_; }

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

    // The link's state, read-only: the procedures above write it, and the
    // commands add their fields through AgregarCampo.
    const TablaRespuesta& Respuesta() const { return pfRespuesta; }
    const std::string& Campos() const { return pfCampos; }
    const std::string& Recibido() const { return pfRecibido; }
    const std::string& UltimoEnvio() const { return pfUltimoEnvio; }
    short NumeroSecuencia() const { return pfNumeroSecuencia; }
    bool HuboRespuesta() const { return pfHuboRespuesta; }
    short Reintentos() const { return pfReintentos; }
    MotivoFallo Motivo() const { return pfMotivoFallo; }
    // The port in use now, as the owner of pfFormulario has set it.
    PuertoSerie& Puerto() { return pfFormulario.prf_port(); }

    // For the commands: appends one field, led by FS, to the outgoing ones
    // (what PFAgregaCampo does).
    void AgregarCampo(const std::string& valor);

    // For tests only: puts the link where earlier exchanges would have left it,
    // so a case starts in the state it is about. The program never calls these.
    void FijarSecuenciaParaPrueba(short numero) { pfNumeroSecuencia = numero; }
    void FijarHuboRespuestaParaPrueba(bool hubo) { pfHuboRespuesta = hubo; }
    void FijarUltimoEnvioParaPrueba(const std::string& trama) { pfUltimoEnvio = trama; }
    void FijarCamposParaPrueba(const std::string& campos) { pfCampos = campos; }
    void FijarMotivoParaPrueba(MotivoFallo motivo) { pfMotivoFallo = motivo; }
    TablaRespuesta& RespuestaParaPrueba() { return pfRespuesta; }

  private:
    void Ceder(int veces);
    void MsgBox(const std::string& texto, const char* titulo);
    double NuevoPlazo();
    bool Vencido(double plazo);
    // The reason a stage that ran out of time gives: its own deadline, or the
    // limit of the whole wait.
    MotivoFallo MotivoVencido(double plazo);
    // Waits until `plazo`, a reading of the platform's clock.
    void EsperarHasta(PuertoSerie& puerto, double plazo);
    static bool Cortada(PuertoSerie& puerto);
    int TomarCaracter(PuertoSerie& puerto);
    // Records why the running step failed and passes its outcome on.
    short Fallo(short resultado, MotivoFallo motivo);

    TablaRespuesta pfRespuesta;    // the last reply's fields (slot 0: their count)
    std::string pfCampos;          // the outgoing fields, each led by FS
    std::string pfRecibido;        // the reply between STX and ETX
    std::string pfUltimoEnvio;     // the complete frame last written
    short pfNumeroSecuencia = 0;   // 0 until first used, then 32..127
    bool pfHuboRespuesta = false;  // set by the first accepted reply, never cleared
    short pfReintentos = 0;        // error count of the running exchange
    // Why the last exchange failed; Ninguno once it is accepted. Each step that
    // fails writes it, so after a stage called on its own it tells that stage's.
    MotivoFallo pfMotivoFallo = MotivoFallo::Ninguno;

    // Reached at each use: the owner may put another port in place between requests.
    Formulario& pfFormulario;
    Plataforma& pfPlataforma;

    LimitesRecepcion limites_;
    double limiteTotal_ = std::numeric_limits<double>::infinity();  // when the whole wait ends
    double extranos_ = 0;  // what stray characters added to the first stage
    std::string captura_;
    int avisosOcupada_ = 0;
    int tramasEntregadas_ = 0;
    PalabrasEstado estadosRecibidos_;
    FalloEscritura noSalio_ = FalloEscritura::Ninguno;
};

}  // namespace cotelor
