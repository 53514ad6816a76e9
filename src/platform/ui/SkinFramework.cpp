/*
 * Implements a skin object driven by numeric dispatch ids. Invocar routes method 2 to Cargar and
 * method 3 to Aplicar; property 1 holds the option flags. Cargar stores a style sheet in hoja_,
 * and Aplicar puts it on a top-level window found by its narrowed handle. ActualizarAlcance then
 * decides, from the dialog bit, whether the sheet lives on the application or on that window.
 * Loading must come before applying, because an empty sheet applies nothing.
 */
#include "platform/ui/SkinFramework.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <stdexcept>

#include "platform/desktop/LectorIni.h"

namespace cotelor {

namespace {

QString LeerHoja(const QString& ruta) {
    QFile archivo(ruta);
    // An unreadable file gives an empty sheet, which Aplicar then refuses.
    if (!archivo.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(archivo.readAll());
}

// A window handle travels as a signed 32-bit integer; the top-level window is
// found again by comparing it with that same narrowing of each window's id.
QWidget* VentanaPorManejador(qint32 manejador) {
    for (QWidget* ventana : QApplication::topLevelWidgets()) {
        // Asking winId() of a widget that has no native window yet would create one, so such
        // windows are skipped.
        if (!ventana->testAttribute(Qt::WA_WState_Created)) continue;
        // Two windows whose ids agree in the low 32 bits can't be told apart here; the first in
        // Qt's list wins.
        if (static_cast<qint32>(ventana->winId()) == manejador) return ventana;
    }
    return nullptr;
}

void ExigirArgumentos(const std::vector<QVariant>& argumentos, std::size_t cuantos) {
    if (argumentos.size() != cuantos)
        throw std::invalid_argument("SkinFramework: cantidad de argumentos incorrecta");
}

}  // namespace

// Arguments are converted with QVariant's own rules, so a non-numeric handle becomes 0 and matches
// no created window unless one has id 0.
void SkinFramework::Invocar(int dispId, const std::vector<QVariant>& argumentos) {
    switch (dispId) {
        case kCargar:
            ExigirArgumentos(argumentos, 2);
            Cargar(argumentos[0].toString(), argumentos[1].toString());
            return;
        case kAplicar:
            ExigirArgumentos(argumentos, 1);
            Aplicar(argumentos[0].value<qint32>());
            return;
        default:
            throw std::invalid_argument("SkinFramework: método desconocido " +
                                        std::to_string(dispId));
    }
}

qint32 SkinFramework::LeerPropiedad(int dispId) const {
    if (dispId != kOpciones)
        throw std::invalid_argument("SkinFramework: propiedad desconocida " +
                                    std::to_string(dispId));
    return opciones_;
}

void SkinFramework::EscribirPropiedad(int dispId, qint32 valor) {
    if (dispId != kOpciones)
        throw std::invalid_argument("SkinFramework: propiedad desconocida " +
                                    std::to_string(dispId));
    // Writing before any Aplicar only stores the flags; they take effect when the sheet is first
    // applied.
    opciones_ = valor;
    ActualizarAlcance();
}

void SkinFramework::Cargar(const QString& ruta, const QString& segundo) {
    // Clearing first means any failed load leaves no sheet, never the previous one.
    hoja_.clear();
    const QFileInfo info(ruta);
    if (info.isFile()) {
        hoja_ = LeerHoja(ruta);
        return;
    }
    // A folder with no index file name loads nothing.
    if (!info.isDir() || segundo.isEmpty()) return;
    const QString indice = QDir(ruta).filePath(segundo);
    const std::string hoja =
        LectorIni(QStringList()).LeerIni(indice.toStdString(), "Skin", "Hoja", QString());
    // The sheet's name is resolved inside the same folder, not relative to the working directory.
    if (!hoja.empty()) hoja_ = LeerHoja(QDir(ruta).filePath(QString::fromStdString(hoja)));
}

void SkinFramework::Aplicar(qint32 manejador) {
    QWidget* ventana = VentanaPorManejador(manejador);
    if (ventana == nullptr || hoja_.isEmpty()) return;
    ventana->setStyleSheet(hoja_);
    ventana_ = manejador;
    // ventana_ and aplicada_ remember the target so a later option change can move the sheet.
    aplicada_ = true;
    ActualizarAlcance();
}

void SkinFramework::ActualizarAlcance() {
    if (!aplicada_ || qApp == nullptr) return;
    // Message boxes are windows of their own: only an application-wide sheet
    // reaches them.
    const bool dialogos = (opciones_ & kOpcionDialogos) != 0;
    // The sheet sits either on the application or on the window, never both. With the dialog bit
    // set, the window's own sheet is cleared and it inherits from the application, so the sheet is
    // not applied twice.
    qApp->setStyleSheet(dialogos ? hoja_ : QString());
    if (QWidget* ventana = VentanaPorManejador(ventana_); ventana != nullptr)
        ventana->setStyleSheet(dialogos ? QString() : hoja_);
}

}  // namespace cotelor
