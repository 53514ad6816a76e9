#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/desktop/PlataformaQt.h"

namespace cotelor {

// The desktop services of the window: the boxes are modal message boxes over
// the window, with an OK button only.
class PlataformaVentana final : public PlataformaQt {
  public:
    explicit PlataformaVentana(QWidget* ventana);
    void MsgBox(const std::string& texto, const std::string& titulo, Icono icono) override;

  private:
    QPointer<QWidget> ventana_;
};

// The text as a box shows it: the lone carriage return that separates the two
// status words becomes a line break.
QString TextoDeCaja(const std::string& texto);

}  // namespace cotelor
