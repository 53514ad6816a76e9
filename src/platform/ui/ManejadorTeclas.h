#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

class QLineEdit;

namespace cotelor {

// Marker and length that tell a date field from a Z-number field. The window
// sets them on its two date fields; the handler reads them from the box it is
// handed.
inline constexpr const char* kPropiedadMarca = "marca";
inline constexpr const char* kMarcaFecha = "FECHA";
inline constexpr int kLargoFecha = 10;
// The most digits a Z-number field takes from the keys (the width of the
// printer's field, which the window sets on its two Z fields): one more would
// be cut off. Pasted text gets past it; the window judges that one.
inline constexpr const char* kPropiedadAncho = "ancho";

// Windows virtual-key codes of the keys the handler and the window talk about.
inline constexpr qint16 kVkBack = 8;
inline constexpr qint16 kVkTab = 9;
inline constexpr qint16 kVkReturn = 13;

// Virtual-key code of a Qt key (0 for keys that have none), and back.
qint16 CodigoTeclaVirtual(int teclaQt);
int TeclaQt(qint16 codigoVirtual);

// The field-key handler of the entry fields.
//
// Enter moves the focus to the next field, as Tab does. Date fields (marker
// "FECHA", at most 10 characters) take digits and the separators / - . ; the
// Z-number fields take digits only, at most as many as their width (the
// property kPropiedadAncho). Editing keys (backspace and the other control
// characters) always pass; the Enter character is dropped because the key
// itself has already moved on.
class ManejadorTeclas {
  public:
    // `ventana`: the window whose fields it serves. Enter moves that window's
    // focus even when the window is not the active one (as on an X display
    // without a window manager, where no window ever is).
    explicit ManejadorTeclas(QWidget* ventana = nullptr) : ventana_(ventana) {}
    virtual ~ManejadorTeclas() = default;

    // Non-zero when ProcesarTecla wants the key.
    virtual int ConsultarTecla(qint16& tecla);
    virtual void ProcesarTecla(const QVariant& tecla);
    // May replace the character code; 0 drops the key.
    virtual void ProcesarCaracter(const QLineEdit* caja, qint16& caracter);

  private:
    QPointer<QWidget> ventana_;
};

}  // namespace cotelor
