#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/commands/pfSondeo.h"
#include "platform/interfaces/Plataforma.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace cotelor {

// What the Puerto dialog's connection check needs: the port for an address,
// the window's settings text at the moment of the check, and the clock and
// waits.
struct PruebasPuerto {
    std::function<std::unique_ptr<PuertoSerie>(const DireccionPuerto&)> crearPuerto;
    std::function<std::string()> ajustes;
    Plataforma* plataforma = nullptr;  // none: no Probar and Buscar
};

// The "Puerto" dialog: which port the window uses and where that came from
// (or why the saved one cannot work), the serial ports the system offers with
// whether each can be opened now, and a field for a device path or a tcp://
// address. "Guardar" checks the address and saves it for this workstation (a
// device that is absent right now only once the user confirms: an adapter may
// be unplugged); the window uses it from its next request on. Below the field
// it says where a save goes: the machine's file, or the user's own when the
// machine's cannot take it; a saved port in use names its file. Nothing is
// ever written to a port here, but for the check that "Probar" and "Buscar"
// are asked for: one status request to the port written, or to every free
// port listed until the printer answers (the search can be stopped between
// ports). Object names: "ListaPuertos", "TxtPuerto", "LblEnUso",
// "LblDestino", "LblAviso", "CmdGuardar", "CmdActualizar", "CmdProbar",
// "CmdBuscar", "LblPrueba", "CajaConfirmar", "CajaGuardado".
class FrmPuerto final : public QDialog {
    Q_OBJECT

  public:
    using Pruebas = PruebasPuerto;

    // `error`: why the saved choice `actual` cannot work, when it cannot.
    FrmPuerto(const std::string& actual, OrigenPuerto origen, const QString& error,
              EleccionPuerto eleccion, std::function<std::vector<InfoPuerto>()> listar,
              Pruebas pruebas = {}, QWidget* parent = nullptr);

    // The address saved, as read once, after the dialog was accepted.
    const std::optional<DireccionPuerto>& Elegido() const { return elegido_; }

    // Lists the ports again.
    void Actualizar();
    // The check of the port written; its verdict stays in the dialog.
    void Probar();
    // The check of each free port listed, until the printer answers; asked
    // again while it runs, it stops after the port being checked.
    void Buscar();
    bool Probando() const { return probando_; }

    // While a check runs, closing waits for it to end.
    void reject() override;

  protected:
    bool event(QEvent* evento) override;

  private:
    void Guardar();
    void Avisar(const QString& texto);
    // Text from outside within the dialog's width and a few lines.
    void Mostrar(QLabel& etiqueta, const QString& texto) const;
    // A label that takes more lines than before gets them: a dialog does not
    // grow by itself for text that wraps, and its labels would overlap.
    void Crecer();
    ResultadoSondeo ProbarDireccion(const DireccionPuerto& direccion, const std::string& ajustes);
    // Buttons off and a busy pointer while a check waits; the window stays
    // responsive meanwhile (the wait runs the event loop).
    void EmpezarPrueba(const QString& texto);
    void TerminarPrueba(const QString& texto);

    EleccionPuerto eleccion_;
    EleccionPuerto::DestinoGuardado destino_;  // as the dialog says, before saving
    std::function<std::vector<InfoPuerto>()> listar_;
    Pruebas pruebas_;
    std::vector<InfoPuerto> puertos_;  // as listed
    std::optional<DireccionPuerto> elegido_;
    bool probando_ = false;
    bool detener_ = false;
    bool cerrarAlTerminar_ = false;
    QLabel* prueba_ = nullptr;
    QPushButton* buscar_ = nullptr;
    QTreeWidget* lista_ = nullptr;
    QLineEdit* direccion_ = nullptr;
    QLabel* aviso_ = nullptr;
    QPointer<QWidget> foco_;  // where the focus was when a check began
    int anchoTexto_ = 720;    // the list's least width, a label's line
};

}  // namespace cotelor
