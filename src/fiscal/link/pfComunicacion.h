#pragma once

// The printer link: frames, checksum, sequence numbers, reception of the reply
// and one complete command exchange. Everything runs on the caller's thread;
// waits block in the event loop through the port and the platform.

#include <cstddef>
#include <string>

#include "fiscal/link/pfTrama.h"
#include "fiscal/shared/pfConstantes.h"
#include "platform/interfaces/Tiempo.h"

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

// A failure of the protocol (a refusal, a frame that does not check, a status
// that cannot be read), as against one of the line (nothing came, it went away,
// nothing went out): each has its own box.
bool ErrorDeProtocolo(MotivoFallo motivo);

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
inline constexpr Segundos kEsperaMaximaPorOmision{1800.0};

// How long one reception may wait, and what it puts up with. Whatever a line
// sends, every wait ends and nothing grows without bound. A request and the
// connection check differ only in these.
struct LimitesRecepcion {
    Segundos segundosEtapa{10.0};  // each stage's deadline, before any stretch
    // What stray characters before the start may add to the first stage, in all:
    // a device that talks on its own must not keep the wait going.
    Segundos estiramientoPorExtranos{10.0};
    // The whole wait, from the frame gone out to the verdict, busy notices
    // included.
    Segundos segundosTotales = kEsperaMaximaPorOmision;
    // The stages' own box (a reply too short); the connection check shows none.
    bool mostrarCajas = true;
    // Our own frame coming back (a half-duplex line) is waited past, for the
    // answer that may follow it, instead of failing the exchange.
    bool esperarTrasEco = false;
};

// Where an exchange ended: before anything went out, or in the stage that
// decided (the start byte, the body, the checksum, the status words).
enum class EtapaIntercambio { Envio, Inicio, Cuerpo, Suma, Estado };

// One command's exchange, as a value: whether its reply was accepted and, when
// not, why and where; the reply; and what the line did meanwhile.
struct Intercambio {
    bool aceptado = false;
    MotivoFallo motivo = MotivoFallo::Ninguno;
    EtapaIntercambio etapa = EtapaIntercambio::Envio;
    std::string cuerpo;  // accepted: the reply between STX and ETX
    // The two status words of a verified reply (checksum, sequence and command
    // right), exactly as they came, readable or not: what a technician is shown.
    PalabrasEstado estados;
    int avisosOcupada = 0;  // busy notices (DC2)
    int ecos = 0;           // our own frames that came back and were waited past
    // Everything that came back, in order (DC2 and noise included), up to
    // kMaxCaptura bytes; when the frame did not go out, what was waiting on the
    // line then (a network server's last words).
    std::string captura;
    FalloEscritura noSalio = FalloEscritura::Ninguno;  // EscrituraFallida: why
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

    // The bounds of the requests (PFEjecutaComando, and PFEnviaPaquete's
    // reception) from now on; Intercambiar takes its own.
    void FijarLimites(const LimitesRecepcion& limites) { limites_ = limites; }
    const LimitesRecepcion& Limites() const { return limites_; }
    // The most an exchange keeps of what came back (Intercambio::captura).
    static constexpr std::size_t kMaxCaptura = 256;
    // Busy notices (DC2) since the last frame went out, counted as they come:
    // a waiting line reads it during the wait.
    int AvisosDeOcupada() const { return curso_.avisosOcupada; }
    // Frames handed to an open port since this link was made, taken whole or
    // not: from the first on, the printer may have received one.
    int TramasEntregadas() const { return tramasEntregadas_; }

    // Sends one command with `datos` (its fields, each led by FS) and receives
    // its reply under `limites`: the stages in order, then the status words,
    // which must be readable. One attempt; the frame never goes out twice.
    // The reply table is left alone: PFEjecutaComando fills it.
    Intercambio Intercambiar(int comando, const std::string& datos,
                             const LimitesRecepcion& limites);
    // The exchange in progress or the last one: from the frame gone out (or
    // refused) on, as far as it has come.
    const Intercambio& UltimoIntercambio() const { return curso_; }

    // Frame and sending; the reception that follows is bounded by Limites().
    bool PFEnviaPaquete(int comando, const std::string& datos);
    std::string PFCalculaCRC(const std::string& texto);
    short PFProximaSecuencia(const std::string& modo);
    void PFVaciaEntrada();
    void PFMuestraError(const std::string& mensaje);

    // Reception of the reply to the frame last sent, within that frame's bounds:
    // each stage answers pfVerdadero, pfFalso or pfNak.
    short PFEsperaInicio();
    short PFLeePaquete();
    short PFControlaCRC();

    // One request: Intercambiar with Limites() and the outgoing fields, its
    // boxes, and the reply table.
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
    // PFEnviaPaquete with the bounds of the reception that follows.
    bool Enviar(int comando, const std::string& datos, const LimitesRecepcion& limites);
    // Our own frame came back whole in place of the reply.
    bool FueEco() const;
    void Ceder(int veces);
    void MsgBox(const std::string& texto, const char* titulo);
    Instante NuevoPlazo();
    bool Vencido(Instante plazo);
    // The reason a stage that ran out of time gives: its own deadline, or the
    // limit of the whole wait.
    MotivoFallo MotivoVencido(Instante plazo);
    // Waits until `plazo` on the platform's clock.
    void EsperarHasta(PuertoSerie& puerto, Instante plazo);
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

    LimitesRecepcion limites_;  // the requests'
    // The running reception, set as its frame goes out: its bounds, when its
    // whole wait ends, and what stray characters added to its first stage.
    LimitesRecepcion recepcion_;
    Instante limiteTotal_ = Instante::max();
    Segundos extranos_{0};
    Intercambio curso_;
    int tramasEntregadas_ = 0;
};

}  // namespace cotelor
