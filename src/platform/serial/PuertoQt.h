#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

#include "platform/interfaces/Parametros.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/serial/Tenencia.h"

namespace cotelor {

// The serial port on QSerialPort. Must live on a thread with an event loop (the
// GUI or command-line thread); every wait runs a nested QEventLoop.
//
// A device that another program holds is never opened (see Tenencia.h). While
// open, the port is held by the same conventions: Qt's lock file and exclusive
// open, and an flock on the device; closing releases all three.
//
// When the line fails (the other end of a pseudo-terminal closes, a USB adapter
// goes away) the port closes itself and counts as hung up (Colgado); the bytes
// it had received by then are kept and still served by InBufferCount and Input.
class PuertoQt final : public PuertoSerie {
  public:
    // `lugares`: where the device's holders are looked for (tests point it at
    // trees of their own).
    explicit PuertoQt(const std::string& dispositivo, LugaresSistema lugares = {});
    ~PuertoQt() override;
    PuertoQt(const PuertoQt&) = delete;
    PuertoQt& operator=(const PuertoQt&) = delete;

    // On a closed port the text is only read; whether the line takes it shows at
    // the open (see SetPortOpen). On an open port it is applied and read back.
    bool Settings(const std::string& texto) override;
    bool PortOpen() const override;
    ResultadoApertura SetPortOpen(bool abrir) override;
    int InBufferCount() override;
    std::string Input() override;
    bool Output(const std::string& datos) override;
    void EsperarEntrada(Segundos limite) override;
    bool Colgado() const override { return colgado_ || cerrarPendiente_; }
    std::optional<Parametros> AjustesEnVigor() const override { return ajustes_; }

    const std::string& Dispositivo() const { return dispositivo_; }
    // The settings in force: the last ones the line took (the default until then).
    const Parametros& Ajustes() const { return ajustes_; }
    // Whether the open line carries the data bits, parity and stop bits of `p`,
    // read back from the line itself; false when the port is closed.
    bool LineaLleva(const Parametros& p);

  private:
    bool Aplicar(const Parametros& p);
    void AlOcurrirError(QSerialPort::SerialPortError error);
    void CerrarSiHuboFallo();
    void OlvidarCorte();
    // The open itself, with the settings given while closed when the line takes
    // them; false when Qt could not open it (ClasificarFallo says why).
    bool AbrirConAjustes(const QString& abierta);
    // What Qt met in the open that failed, as a device's state; clears Qt's error.
    Tenencia ClasificarFallo();

    std::string dispositivo_;
    LugaresSistema lugares_;
    Parametros ajustes_;
    // Given while the port was closed: in force only once an open shows the line takes them.
    std::optional<Parametros> pedidos_;
    QSerialPort puerto_;
    bool cerrarPendiente_ = false;
    // Set when the line failed and the port closed itself; the bytes it had
    // received then wait in `guardados_` from `leidos_` on.
    bool colgado_ = false;
    std::string guardados_;
    std::size_t leidos_ = 0;
};

}  // namespace cotelor
