#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Comun.h"
#include "cli/Terminal.h"
#include "fiscal/link/pfComunicacion.h"
#include "fiscal/shared/pfConstantes.h"
#include "platform/desktop/PlataformaQt.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/PuertoTraza.h"

namespace cotelor {

// The desktop services on a console: each message box is written to stderr as a
// block (title, text with its carriage returns as line breaks, a blank line),
// other control characters escaped as TextoVisible does.
class PlataformaConsola final : public PlataformaQt {
  public:
    // `reloj`: the clock of the link and of the waiting line (empty: the
    // scaled monotonic one); tests give their own.
    explicit PlataformaConsola(std::FILE* errores, double escalaReloj = 1.0,
                               std::function<Instante()> reloj = {})
        : PlataformaQt(escalaReloj), errores_(errores), reloj_(std::move(reloj)) {}

    struct Caja {
        std::string titulo;
        std::string texto;
    };
    void MsgBox(const std::string& texto, const std::string& titulo, Icono icono) override;
    const std::vector<Caja>& Cajas() const { return cajas_; }
    Instante Reloj() override { return reloj_ ? reloj_() : PlataformaQt::Reloj(); }

    // From now on, while the link waits for a reply, one line on stderr is
    // rewritten in place: for how long it has waited and, when
    // `avisosDeOcupada` counts any, that the printer says it is busy (a long
    // detailed report keeps it so for minutes). Never wider than the
    // terminal, and rewritten at most every kIntervaloEspera seconds however
    // fast the notices come. Only for a terminal.
    void MostrarEspera(std::function<int()> avisosDeOcupada);
    void EsperarEntrada(PuertoSerie& puerto, Segundos limite) override;
    // Clears the waiting line, if one is shown, before anything else is written.
    void TerminarEspera();
    static constexpr Segundos kIntervaloEspera{0.25};

  private:
    void DibujarEspera();

    std::FILE* errores_;
    std::function<Instante()> reloj_;
    std::vector<Caja> cajas_;
    std::function<int()> avisosDeOcupada_;  // set: the waiting line is wanted
    bool esperando_ = false;                // the waiting line is on the screen
    Instante inicioEspera_{};
    std::optional<Instante> dibujadaEn_;  // when the line was last written
    long long segundosDibujados_ = -1;
    int avisosDibujados_ = -1;
};

// One run's link to one port: the console's boxes, the port (serial or network,
// traced on stderr when asked), the link itself, and, while it lives, what lets
// go of the port and the waiting line when the run is told to end.
class LineaConsola {
  public:
    // `esperaMaxima`: the longest a reply may keep the link waiting (unset: the
    // link's default).
    LineaConsola(const Corrida& corrida, const DireccionPuerto& direccion, bool traza,
                 std::optional<Segundos> esperaMaxima = std::nullopt);
    LineaConsola(const LineaConsola&) = delete;
    LineaConsola& operator=(const LineaConsola&) = delete;
    ~LineaConsola();

    // What is worth knowing of an open with the settings text (the shared
    // actions open the port: ProbarPuerto, PedirAuditoria), said through
    // the run: refused settings, settings the line did not take, and why the
    // port did not open.
    void Decir(const std::string& parametros, const Apertura& apertura) const;

    // The port itself, without the trace.
    PuertoSerie& Puerto() { return *puerto_; }
    const PuertoSerie& Puerto() const { return *puerto_; }

  private:
    std::unique_ptr<PuertoSerie> puerto_;
    // Every frame and received byte written on stderr, when asked for.
    std::unique_ptr<PuertoTraza> traza_;

  public:
    PlataformaConsola plataforma;
    // Set to the trace when there is one, else to the port.
    Formulario formulario;
    EnlaceFiscal enlace;

  private:
    const Corrida& corrida_;
    std::string direccion_;
};

}  // namespace cotelor
