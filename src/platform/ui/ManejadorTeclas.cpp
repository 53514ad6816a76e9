/*
 * Maps keys between Qt codes and Windows virtual-key codes, and gives the entry fields' handler
 * its rules for Enter and typed characters. The two translators share one table; TeclaQt reverses
 * CodigoTeclaVirtual, and where two Qt keys share a code, the reverse gives the first one listed.
 * ManejadorTeclas works in two rounds per key: ConsultarTecla and ProcesarTecla see the virtual
 * key, then ProcesarCaracter filters the character. The character filter reads each box's marker
 * and width properties, so the window must set them before typing starts.
 */
#include "platform/ui/ManejadorTeclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace cotelor {

namespace {

struct ParTeclas {
    int qt;
    qint16 vk;
};

// Keys whose Windows code differs from their Qt code. Letters and digits
// carry the same code in both (their upper-case ASCII value).
constexpr ParTeclas kTabla[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Period, 190},
    {Qt::Key_Minus, 189},
    {Qt::Key_Slash, 191},
};

bool EsDigito(qint16 c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Letters and digits pass through unchanged, and F1..F12 are counted from 112 (F5 gives 112 + 4 =
// 116). Any other key is looked up in the table, and a key not listed yields 0.
qint16 CodigoTeclaVirtual(int teclaQt) {
    if ((teclaQt >= Qt::Key_0 && teclaQt <= Qt::Key_9) ||
        (teclaQt >= Qt::Key_A && teclaQt <= Qt::Key_Z))
        return static_cast<qint16>(teclaQt);
    if (teclaQt >= Qt::Key_F1 && teclaQt <= Qt::Key_F12)
        return static_cast<qint16>(112 + (teclaQt - Qt::Key_F1));
    for (const auto& par : kTabla)
        if (par.qt == teclaQt) return par.vk;
    return 0;
}

int TeclaQt(qint16 codigoVirtual) {
    if ((codigoVirtual >= '0' && codigoVirtual <= '9') ||
        (codigoVirtual >= 'A' && codigoVirtual <= 'Z'))
        return codigoVirtual;
    // The loop returns the first match, so code 9 gives Key_Tab rather than Key_Backtab, and 13
    // gives Key_Return.
    if (codigoVirtual >= 112 && codigoVirtual <= 123) return Qt::Key_F1 + (codigoVirtual - 112);
    for (const auto& par : kTabla)
        if (par.vk == codigoVirtual) return par.qt;
    return Qt::Key_unknown;
}

// Only Enter is claimed, so ProcesarTecla is asked to act on nothing else.
int ManejadorTeclas::ConsultarTecla(qint16& tecla) {
    return tecla == kVkReturn ? 1 : 0;
}

void ManejadorTeclas::ProcesarTecla(const QVariant& tecla) {
    if (tecla.toInt() != kVkReturn) return;
    // Enter behaves as Tab: the focused field hands the focus on along the
    // window's tab order.
    QWidget* foco = ventana_ != nullptr ? ventana_->focusWidget() : QApplication::focusWidget();
    if (foco == nullptr) return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(foco, &tab);
}

void ManejadorTeclas::ProcesarCaracter(const QLineEdit* caja, qint16& caracter) {
    if (caracter == kVkReturn) {
        caracter = 0;
        return;
    }
    // Control characters such as backspace go through untouched, and so does every character when
    // no box is given.
    if (caracter < 32 || caja == nullptr) return;

    const bool esFecha = caja->property(kPropiedadMarca).toString() == QLatin1String(kMarcaFecha);
    if (esFecha) {
        if (!EsDigito(caracter) && caracter != '/' && caracter != '-' && caracter != '.')
            caracter = 0;
        return;
    }
    if (!EsDigito(caracter)) {
        caracter = 0;
        return;
    }
    // The typed digit replaces the selection, if any.
    const qsizetype largo = caja->text().size() - caja->selectedText().size();
    const int ancho = caja->property(kPropiedadAncho).toInt();
    if (ancho > 0 && largo >= ancho) caracter = 0;
}

}  // namespace cotelor
