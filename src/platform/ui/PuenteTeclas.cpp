/*
 * Turns each Qt key press on a watched line edit into the handlers' two calls, key-down and then
 * key-press, through eventFilter into Filtrar. The field's position in the constructor's list is
 * the index passed to the handlers. If key-down changes the key code, a substitute event is sent
 * to the field. In that case key-press is not raised for the original, and reinyectando_ keeps the
 * substitute out of the filter.
 */
#include "platform/ui/PuenteTeclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ui/ManejadorTeclas.h"

namespace cotelor {

PuenteTeclas::PuenteTeclas(std::vector<QLineEdit*> campos, Manejadores manejadores, QObject* parent)
    : QObject(parent), manejadores_(std::move(manejadores)) {
    for (QLineEdit* campo : campos) {
        // A QPointer entry becomes null if the field is destroyed, so a later event is never
        // matched to a dead field.
        campos_.emplace_back(campo);
        campo->installEventFilter(this);
    }
}

bool PuenteTeclas::eventFilter(QObject* objeto, QEvent* evento) {
    // Only the key presses of listed fields are handled; every other event goes on as usual.
    if (evento->type() == QEvent::KeyPress && !reinyectando_) {
        for (std::size_t i = 0; i < campos_.size(); ++i)
            if (objeto == campos_[i])
                return Filtrar(static_cast<qint16>(i), *campos_[i],
                               *static_cast<QKeyEvent*>(evento));
    }
    return QObject::eventFilter(objeto, evento);
}

bool PuenteTeclas::Filtrar(qint16 indice, QLineEdit& campo, const QKeyEvent& evento) {
    bool consumida = false;
    const auto manejo = [&] {
        const qint16 tecla = CodigoTeclaVirtual(evento.key());
        qint16 codigo = tecla;
        qint16 mayusculas = 0;
        if (evento.modifiers() & Qt::ShiftModifier) mayusculas |= 1;
        if (evento.modifiers() & Qt::ControlModifier) mayusculas |= 2;
        if (evento.modifiers() & Qt::AltModifier) mayusculas |= 4;
        manejadores_.keyDown(indice, codigo, mayusculas);
        // A changed code always consumes the original event, even when the new code is 0.
        if (codigo != tecla) {
            consumida = true;
            if (codigo == 0) return;
            // Letter and digit keys carry their own character; a letter is
            // upper case only with Shift.
            QString texto = (TeclaQt(codigo) == codigo) ? QString(QChar(codigo)) : QString();
            if (!(evento.modifiers() & Qt::ShiftModifier)) texto = texto.toLower();
            QKeyEvent sustituta(QEvent::KeyPress, TeclaQt(codigo), evento.modifiers(), texto);
            // The guard clears reinyectando_ even if sendEvent throws, so the filter is never left
            // switched off.
            struct Reinyeccion {
                bool& activa;
                explicit Reinyeccion(bool& a) : activa(a) { activa = true; }
                ~Reinyeccion() { activa = false; }
            } reinyeccion(reinyectando_);
            QApplication::sendEvent(&campo, &sustituta);
            return;
        }

        const QString texto = evento.text();
        // The character must fit a positive qint16, so only single code units up to 0x7FFF reach
        // keyPress.
        if (texto.size() != 1 || texto.front().unicode() > 0x7FFF) return;
        const auto caracter = static_cast<qint16>(texto.front().unicode());
        qint16 resultado = caracter;
        manejadores_.keyPress(indice, resultado);
        // If the character is unchanged, false is returned and the field types it itself.
        if (resultado == caracter) return;
        consumida = true;
        // A replacement of 0 or another control code is dropped rather than typed.
        if (resultado >= 32) campo.insert(QString(QChar(resultado)));
    };
    if (manejadores_.proteger)
        manejadores_.proteger(manejo);
    else
        manejo();
    return consumida;
}

}  // namespace cotelor
