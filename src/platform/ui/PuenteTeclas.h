#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace cotelor {

// Qt gives one key event where the entry fields' handlers expect two: the
// key-down (virtual key code, by reference, and the shift state: 1 Shift,
// 2 Ctrl, 4 Alt) and, when the key makes a character, the key press (the
// character code, by reference). The bridge watches a row of fields, raises
// both for every key, and lets the field have the key only as the handlers
// leave it: a replaced key is sent on in its place, a replaced character is
// typed instead, and 0 drops either.
class PuenteTeclas final : public QObject {
  public:
    struct Manejadores {
        std::function<void(qint16 indice, qint16& codigoTecla, qint16 mayusculas)> keyDown;
        std::function<void(qint16 indice, qint16& codigoCaracter)> keyPress;
        // Runs the handling of one key; a fault that escapes it ends that key
        // only (the window says why in a box). Empty: the handling just runs.
        std::function<void(const std::function<void()>&)> proteger;
    };

    // `campos`: the fields, by their index in the handlers' calls.
    PuenteTeclas(std::vector<QLineEdit*> campos, Manejadores manejadores,
                 QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    bool Filtrar(qint16 indice, QLineEdit& campo, const QKeyEvent& evento);

    std::vector<QPointer<QLineEdit>> campos_;
    Manejadores manejadores_;
    // A replaced key sent on to its field is not handed over a second time.
    bool reinyectando_ = false;
};

}  // namespace cotelor
