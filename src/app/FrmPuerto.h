#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace cotelor {

// The "Puerto" dialog: which port the window uses and where that came from
// (or why the saved one cannot work), the serial ports the system offers with
// whether each can be opened now, and a field for a device path or a tcp://
// address. "Guardar" checks the address and saves it for this workstation (a
// device that is absent right now only once the user confirms: an adapter may
// be unplugged); the window uses it from its next request on. Below the field
// it says where a save goes: the machine's file, or the user's own when the
// machine's cannot take it; a saved port in use names its file. Nothing is
// ever written to a port here. Object names: "ListaPuertos", "TxtPuerto",
// "LblEnUso", "LblDestino", "LblAviso", "CmdGuardar", "CmdActualizar",
// "CajaConfirmar", "CajaGuardado".
class FrmPuerto final : public QDialog {
    Q_OBJECT

  public:
    // `error`: why the saved choice `actual` cannot work, when it cannot.
    FrmPuerto(const std::string& actual, OrigenPuerto origen, const QString& error,
              EleccionPuerto eleccion, std::function<std::vector<InfoPuerto>()> listar,
              QWidget* parent = nullptr);

    // The address saved, once the dialog was accepted.
    const std::string& Elegido() const { return elegido_; }

    // Lists the ports again.
    void Actualizar();

  private:
    void Guardar();
    void Avisar(const QString& texto);

    EleccionPuerto eleccion_;
    EleccionPuerto::DestinoGuardado destino_;  // as the dialog says, before saving
    std::function<std::vector<InfoPuerto>()> listar_;
    std::string elegido_;
    QTreeWidget* lista_ = nullptr;
    QLineEdit* direccion_ = nullptr;
    QLabel* aviso_ = nullptr;
};

}  // namespace cotelor
