#pragma once

// In-process stand-ins for the serial port and the desktop: the clock moves only
// when the link waits, so a ten-second time-out takes no time at all.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fiscal/link/pfComunicacion.h"
#include "platform/interfaces/Plataforma.h"
#include "platform/interfaces/PuertoSerie.h"

namespace cotelor::prueba {

class PuertoFalso : public PuertoSerie {
  public:
    bool Settings(const std::string& texto) override;
    bool PortOpen() const override { return abierto; }
    ResultadoApertura SetPortOpen(bool abrir) override;
    int InBufferCount() override { return static_cast<int>(entrada.size() - leidos); }
    std::string Input() override;
    bool Output(const std::string& datos) override;
    void EsperarEntrada(Segundos) override {}
    bool Colgado() const override { return colgado; }
    bool LineaPropia() const override { return !red; }

    // Schedules a burst of bytes to arrive at clock time `t`.
    void Programar(double t, const std::string& bytes) { pendientes.emplace(t, bytes); }
    // Schedules the line to hang up at clock time `t`: bursts due later never come.
    void Colgar(double t) { colgarEn = t; }
    // Moves every burst due by `ahora` into the input, and hangs the line up when
    // that is due. Returns the time of the next pending burst or hang-up, or a
    // negative number when none is left.
    double Entregar(double ahora);

    bool abierto = true;
    bool abrirFalla = false;
    bool colgado = false;         // cleared by SetPortOpen
    bool red = false;             // a network port: the line is the device server's
    bool escrituraFalla = false;  // open, but every write is refused
    std::string ajustes = "9600,n,8,1";
    std::string escrito;                                 // every byte written, in order
    std::vector<std::string> tramas;                     // one entry per Output call
    std::function<void(const std::string&)> alEscribir;  // e.g. schedule the printer's answer
    std::function<void()> alLeer;          // e.g. let the clock run while a burst is taken
    std::vector<std::string> operaciones;  // "Settings", "Close", "Open" in call order

  private:
    std::multimap<double, std::string> pendientes;
    double colgarEn = -1;
    std::string entrada;
    std::size_t leidos = 0;
};

struct Caja {
    std::string texto;
    std::string titulo;
    Icono icono;
    bool operator==(const Caja&) const = default;
};

class PlataformaFalsa : public Plataforma {
  public:
    explicit PlataformaFalsa(PuertoFalso& puerto, double inicio = 1000.25)
        : reloj(inicio), puerto_(puerto) {}
    void MsgBox(const std::string& texto, const std::string& titulo, Icono icono) override {
        cajas.push_back({texto, titulo, icono});
    }
    void DoEvents() override;
    Instante Reloj() override { return EnSegundos(reloj); }
    double Rnd() override { return aleatorio; }
    void EsperarEntrada(PuertoSerie& puerto, Segundos limite) override;

    double reloj;
    double aleatorio = 0.5;  // first sequence number 42, so the first frame carries 43
    int cesiones = 0;
    int esperas = 0;
    std::vector<Caja> cajas;

  private:
    PuertoFalso& puerto_;
};

// The fake port and desktop, and a fresh link on them.
struct Banco {
    PuertoFalso puerto;
    PlataformaFalsa plataforma{puerto};
    Formulario formulario{puerto};
    EnlaceFiscal enlace{formulario, plataforma};
};

// Records each operation of the open steps and each wait; `falla` names the
// operation that throws.
class PuertoAnotador : public PuertoSerie {
  public:
    explicit PuertoAnotador(bool abierto, std::string falla = {})
        : abierto_(abierto), falla_(std::move(falla)) {}
    bool Settings(const std::string& texto) override { return Anotar("Settings " + texto); }
    bool PortOpen() const override;
    ResultadoApertura SetPortOpen(bool abrir) override;
    int InBufferCount() override { return 0; }
    std::string Input() override { return {}; }
    bool Output(const std::string&) override { return false; }
    void EsperarEntrada(Segundos limite) override { esperas.push_back(limite); }

    std::vector<std::string> operaciones;
    std::vector<Segundos> esperas;

  private:
    bool Anotar(const std::string& operacion);
    bool abierto_;
    std::string falla_;
};

// A complete frame (either direction): STX, body, ETX and the four checksum digits.
std::string Trama(const std::string& cuerpo);
// The body a printer answers to `trama`: its sequence and command, then FS-led fields.
std::string CuerpoRespuesta(const std::string& trama, const std::string& impresora = "0600",
                            const std::string& fiscal = "0600");

}  // namespace cotelor::prueba
