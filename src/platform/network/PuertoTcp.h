#pragma once

#include <QTcpSocket>

#include "platform/interfaces/Parametros.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/network/BusquedaNombre.h"
#include "platform/network/DireccionTcp.h"

namespace cotelor {

// The printer's port as a raw TCP connection to a serial device server. The
// line settings belong to the server: the settings text is checked as for a
// serial port and kept, never sent. Opening connects, waiting in the event loop
// for at most kPlazoConexion, so the link's reply deadlines, which start
// once the frame is written, never pay for the connection. The server closing
// the connection hangs the line up (Colgado); what it sent before stays to be
// taken. Must live on a thread with an event loop, like PuertoQt.
class PuertoTcp final : public PuertoSerie {
  public:
    static constexpr Segundos kPlazoConexion{5.0};

    // `escala`: how many times faster than real time the connection deadline
    // runs (1 in the programs; tests pass more).
    explicit PuertoTcp(DireccionTcp direccion, double escala = 1.0);
    ~PuertoTcp() override;
    PuertoTcp(const PuertoTcp&) = delete;
    PuertoTcp& operator=(const PuertoTcp&) = delete;

    bool Settings(const std::string& texto) override;
    bool PortOpen() const override;
    ResultadoApertura SetPortOpen(bool abrir) override;
    int InBufferCount() override;
    std::string Input() override;
    bool Output(const std::string& datos) override;
    void EsperarEntrada(Segundos limite) override;
    bool Colgado() const override { return colgado_; }
    bool LineaPropia() const override { return false; }

    const DireccionTcp& Direccion() const { return direccion_; }
    const Parametros& Ajustes() const { return ajustes_; }

  private:
    // Why the connection was not made: still trying at the deadline, or what
    // the socket met.
    MotivoApertura ClasificarFallo(bool demorada) const;
    MotivoApertura FallaBusqueda(const ResultadoBusqueda& busqueda) const;

    DireccionTcp direccion_;
    double escala_;
    Parametros ajustes_;
    QTcpSocket socket_;
    bool colgado_ = false;  // the server closed a connection we had made
};

}  // namespace cotelor
