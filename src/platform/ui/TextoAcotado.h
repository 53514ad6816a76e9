#pragma once

#include <QMessageBox>
#include <QString>

class QFontMetrics;
class QLabel;

namespace cotelor {

// Text from outside (a program's name, a device's description, what the line
// said) comes with no width of its own: a name without a space would take a
// label, a list column or a box past the screen. These keep it within bounds
// and the whole of it within reach.

// `texto` within `ancho` pixels and `lineas` lines as `medidas` draws it: a
// word wider than a line loses its middle, and a text that would take more
// lines loses the middle of its lines; "…" stands where something was left out.
QString TextoAcotado(const QString& texto, const QFontMetrics& medidas, int ancho, int lineas);

// A tooltip that reads `texto` as plain text (markup and escapes stay
// characters, every space and line kept) and breaks a word too long for a
// tooltip's line, which a tooltip would otherwise widen past the screen.
QString AyudaDeTexto(const QString& texto);

// Shows `texto` in a plain-text label as TextoAcotado bounds it; when
// something was left out, the tooltip holds the whole text.
void MostrarAcotado(QLabel& etiqueta, const QString& texto, int ancho, int lineas);

// A message box that stays within the screen, the window's frame included, and
// whose text can be selected; a word wider than the box breaks where it must.
// Qt sizes a box with such a word to the whole screen's width, frame left
// out, and its label goes back to breaking only between words whenever it is
// resized, so the word runs past the box.
class CajaAcotada : public QMessageBox {
  public:
    CajaAcotada(Icon icono, const QString& titulo, const QString& texto, StandardButtons botones,
                QWidget* padre);

  protected:
    bool event(QEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void Acotar();
    void PartirPalabras();

    QLabel* etiqueta_ = nullptr;  // the box's text
    bool partir_ = false;         // it holds a word wider than the label
};

}  // namespace cotelor
