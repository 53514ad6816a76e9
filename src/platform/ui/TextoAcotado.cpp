#include "platform/ui/TextoAcotado.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>

namespace cotelor {

namespace {

constexpr QChar kPuntos(0x2026);
constexpr QChar kCorte(0x200B);  // zero width space: a place to break, not drawn

// A tooltip's line holds about 80 characters: a longer word gets a place to
// break every so many.
constexpr qsizetype kTramoAyuda = 64;

// The frame a window system puts around a box, until it says: wide enough for
// a title bar and borders.
constexpr QMargins kMarcoSupuesto(8, 32, 8, 8);

// Whether a cut at `i` would split one character: the two halves of a
// surrogate pair, or a letter and its combining mark.
bool PartiriaUnCaracter(const QString& texto, qsizetype i) {
    return i > 0 && i < texto.size() && (texto[i].isLowSurrogate() || texto[i].isMark());
}

QString SinPalabrasAnchas(const QString& texto, const QFontMetrics& medidas, int ancho) {
    QString resultado;
    resultado.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size();) {
        qsizetype fin = i;
        const bool blanco = texto[i].isSpace();
        while (fin < texto.size() && texto[fin].isSpace() == blanco) ++fin;
        const QString tramo = texto.mid(i, fin - i);
        if (!blanco && medidas.horizontalAdvance(tramo) > ancho)
            resultado += medidas.elidedText(tramo, Qt::ElideMiddle, ancho);
        else
            resultado += tramo;
        i = fin;
    }
    return resultado;
}

// The first and last characters of `texto`, `cuantos` in all, with "…"
// between them as a word of its own.
QString Extremos(const QString& texto, qsizetype cuantos) {
    qsizetype cabeza = cuantos / 2;
    qsizetype cola = texto.size() - (cuantos - cabeza);
    while (PartiriaUnCaracter(texto, cabeza)) --cabeza;
    while (PartiriaUnCaracter(texto, cola)) ++cola;
    return texto.left(cabeza).trimmed() + QLatin1Char(' ') + kPuntos + QLatin1Char(' ') +
           texto.mid(cola).trimmed();
}

}  // namespace

QString TextoAcotado(const QString& texto, const QFontMetrics& medidas, int ancho, int lineas) {
    const QString angosto = SinPalabrasAnchas(texto, medidas, ancho);
    const int tope = lineas * medidas.lineSpacing();
    const auto cabe = [&](const QString& t) {
        return medidas.boundingRect(QRect(0, 0, ancho, tope * 4), Qt::TextWordWrap, t).height() <=
               tope;
    };
    if (cabe(angosto)) return angosto;
    // The most characters whose two ends still fit.
    qsizetype menos = 0;
    qsizetype mas = angosto.size();
    while (menos < mas) {
        const qsizetype medio = (menos + mas + 1) / 2;
        if (cabe(Extremos(angosto, medio)))
            menos = medio;
        else
            mas = medio - 1;
    }
    return Extremos(angosto, menos);
}

QString AyudaDeTexto(const QString& texto) {
    QString partido;
    partido.reserve(texto.size() + texto.size() / kTramoAyuda);
    qsizetype seguidos = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].isSpace()) {
            seguidos = 0;
        } else if (++seguidos > kTramoAyuda && !PartiriaUnCaracter(texto, i)) {
            partido += kCorte;
            seguidos = 1;
        }
        partido += texto[i];
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + partido.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void MostrarAcotado(QLabel& etiqueta, const QString& texto, int ancho, int lineas) {
    const QString visible = TextoAcotado(texto, etiqueta.fontMetrics(), ancho, lineas);
    etiqueta.setText(visible);
    etiqueta.setToolTip(visible == texto ? QString() : AyudaDeTexto(texto));
}

CajaAcotada::CajaAcotada(Icon icono, const QString& titulo, const QString& texto,
                         StandardButtons botones, QWidget* padre)
    : QMessageBox(icono, titulo, texto, botones, padre),
      etiqueta_(findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (etiqueta_ != nullptr) etiqueta_->installEventFilter(this);
}

bool CajaAcotada::event(QEvent* evento) {
    const bool hecho = QMessageBox::event(evento);
    // The box takes its size when it is shown and again on each new layout.
    const QEvent::Type tipo = evento->type();
    if ((tipo == QEvent::Show || tipo == QEvent::LayoutRequest || tipo == QEvent::FontChange ||
         tipo == QEvent::StyleChange) &&
        isVisible())
        Acotar();
    return hecho;
}

bool CajaAcotada::eventFilter(QObject* objeto, QEvent* evento) {
    // A resized label redoes its text's layout with word wrap alone: it is
    // resized first, and its long words broken again.
    if (objeto == etiqueta_ && evento->type() == QEvent::Resize && partir_) {
        static_cast<QObject*>(etiqueta_)->event(evento);
        PartirPalabras();
        return true;
    }
    return QMessageBox::eventFilter(objeto, evento);
}

void CajaAcotada::PartirPalabras() {
    // Asking for a height lays the text out now, so what is set below stays.
    etiqueta_->heightForWidth(etiqueta_->width());
    auto* documento = etiqueta_->findChild<QTextDocument*>();
    if (documento == nullptr) return;
    QTextOption opcion = documento->defaultTextOption();
    if (opcion.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) return;
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    documento->setDefaultTextOption(opcion);
}

void CajaAcotada::Acotar() {
    const QScreen* pantalla = screen();
    if (pantalla == nullptr || layout() == nullptr) return;
    QMargins marco = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    marco = QMargins(
        qMax(marco.left(), kMarcoSupuesto.left()), qMax(marco.top(), kMarcoSupuesto.top()),
        qMax(marco.right(), kMarcoSupuesto.right()), qMax(marco.bottom(), kMarcoSupuesto.bottom()));
    const QRect zona = pantalla->availableGeometry();
    const int anchoMaximo = zona.width() - marco.left() - marco.right();
    int ancho = qMin(width(), anchoMaximo);
    // A text too long for the screen's height takes the screen's width, in
    // fewer lines.
    if (height() > zona.height() - marco.top() - marco.bottom() && layout()->hasHeightForWidth())
        ancho = anchoMaximo;
    if (etiqueta_ != nullptr && etiqueta_->minimumSizeHint().width() > etiqueta_->width())
        partir_ = true;
    if (!partir_ && width() == ancho) return;
    if (partir_) {
        PartirPalabras();
        // Its least width is still that of its longest word, which would
        // size the box's layout.
        etiqueta_->setMaximumWidth(qMax(1, ancho - (width() - etiqueta_->width())));
        etiqueta_->updateGeometry();
    }
    layout()->invalidate();
    setFixedSize(ancho,
                 layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(ancho) : height());
    // Sized now: the new layout asked for meanwhile would size it again.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    adjustPosition(parentWidget());
}

}  // namespace cotelor
