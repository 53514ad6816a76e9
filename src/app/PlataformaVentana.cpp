/*
 * Shows the desktop's message boxes over the window, with the text's carriage returns turned into
 * line breaks first.
 */
#include "app/PlataformaVentana.h"

#include <QMessageBox>

#include "fiscal/shared/pfConstantes.h"
#include "platform/ui/TextoAcotado.h"

namespace cotelor {

QString TextoDeCaja(const std::string& texto) {
    QString resultado = QString::fromUtf8(texto);
    // CRLF goes first: replacing lone CRs first would turn each "\r\n" into two breaks.
    resultado.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    resultado.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return resultado;
}

PlataformaVentana::PlataformaVentana(QWidget* ventana) : ventana_(ventana) {}

void PlataformaVentana::MsgBox(const std::string& texto, const std::string& titulo, Icono icono) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (icono == Icono::Critico) icon = QMessageBox::Critical;
    if (icono == Icono::Informacion) icon = QMessageBox::Information;
    const QString caption =
        titulo.empty() ? QString::fromLatin1(kTituloAplicacion) : QString::fromUtf8(titulo);
    // ventana_ is a QPointer, so once the window is gone data() is null and the box has no parent.
    CajaAcotada caja(icon, caption, TextoDeCaja(texto), QMessageBox::Ok, ventana_.data());
    // Plain text, so a '<' in a printer's reply shows as it is.
    caja.setTextFormat(Qt::PlainText);
    caja.setObjectName(QStringLiteral("CajaMensaje"));
    caja.exec();
}

}  // namespace cotelor
