#pragma once

// What the window tests share: boxes closed as they open, the window's
// components with an empty INI folder and a program end that only records, and
// a window's controls by name.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "app/FrmCotelor.h"
#include "platform/serial/PuertosDelSistema.h"

namespace cotelor::prueba {

struct CajaVista {
    QString titulo;
    QString texto;
    QMessageBox::Icon icono;
    bool operator==(const CajaVista&) const = default;
};

// Watches for a modal message box and closes it with its OK button, keeping
// what it showed; a question (Yes and No) gets `respuesta`. Each box runs its
// own nested event loop, so the watch has to come from a timer.
class CerradorDeCajas : public QObject {
  public:
    explicit CerradorDeCajas(QMessageBox::StandardButton respuesta = QMessageBox::No)
        : respuesta_(respuesta) {
        reloj_.setInterval(10);
        QObject::connect(&reloj_, &QTimer::timeout, this, [this] { Revisar(); });
        reloj_.start();
    }
    QList<CajaVista> cajas;

  private:
    void Revisar() {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (caja == nullptr || !caja->isVisible()) return;
        cajas.append({caja->windowTitle(), caja->text(), caja->icon()});
        QAbstractButton* boton = caja->button(QMessageBox::Ok);
        if (boton == nullptr) boton = caja->button(respuesta_);
        if (boton != nullptr) boton->click();
    }
    QMessageBox::StandardButton respuesta_;
    QTimer reloj_;
};

inline QString CarpetaPrograma() {
    return QStringLiteral(COTELOR_CARPETA_PROGRAMA);
}

// Components for a window under test: no INI file anywhere (skin 1), a
// program end that does not end the test, and a clock that reads an hour
// later each time, so two clicks of a test are never taken for a double click.
inline ComponentesVentana Componentes(std::unique_ptr<PuertoSerie> puerto,
                                      int* terminaciones = nullptr) {
    static QTemporaryDir vacia;
    ComponentesVentana c;
    c.puerto = std::move(puerto);
    c.crearLector = [] { return std::make_unique<LectorIni>(QStringList{vacia.path()}); };
    c.carpetaPrograma = CarpetaPrograma();
    c.terminar = [terminaciones] {
        if (terminaciones != nullptr) ++*terminaciones;
    };
    c.reloj = [ahora = std::chrono::steady_clock::time_point{}]() mutable {
        return ahora += std::chrono::hours(1);
    };
    return c;
}

template <class T>
T* Control(QWidget& ventana, const char* nombre) {
    T* control = ventana.findChild<T*>(QString::fromLatin1(nombre));
    if (control == nullptr) qFatal("no existe el control %s", nombre);
    return control;
}

// The four entry fields, Desde and Hasta of each action, as a user leaves them.
inline void EscribirCampos(QWidget& ventana, const QStringList& textos) {
    for (int i = 0; i < 4; ++i)
        Control<QLineEdit>(ventana, qPrintable(QStringLiteral("TxtFields_%1").arg(i)))
            ->setText(textos[i]);
}

// A window on a device no machine has: the port stays closed and nothing is said.
inline std::unique_ptr<FrmCotelor> VentanaSinPuerto(int* terminaciones = nullptr) {
    return std::make_unique<FrmCotelor>(
        Componentes(CrearPuertoSerie("/dev/cotelor-ausente"), terminaciones));
}

inline void Activar(QWidget& ventana) {
    ventana.show();
    ventana.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
}

}  // namespace cotelor::prueba
