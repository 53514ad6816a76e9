// The "Puerto" dialog under the offscreen platform: opened with F2 or the
// context menu, it lists the ports, saves the workstation's choice, and the
// window's next request goes to the saved port.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <optional>

#include "Ayudas.h"
#include "app/FrmPuerto.h"
#include "app/PlataformaVentana.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/desktop/PlataformaQt.h"
#include "platform/ports/Direcciones.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"
#include "support/ComoOtroUsuario.h"
#include "support/Falsos.h"
#include "support/NombreEstable.h"
#include "support/ProgramaConNombre.h"

using namespace cotelor;
using namespace cotelor::prueba;

namespace {

constexpr const char* kSinPuerto = "/dev/cotelor-ausente";

class IdentidadFija : public ProveedorIdentidad {
  public:
    std::string Identidad() override { return "caja2"; }
};

// A window on an absent device, whose saved choice goes to `carpetas` (the
// machine's folder, then the user's).
std::unique_ptr<FrmCotelor> Ventana(const QStringList& carpetas,
                                    std::vector<InfoPuerto> puertos = {}) {
    ComponentesVentana c = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
    c.direccionPuerto = kSinPuerto;
    c.carpetasEleccion = carpetas;
    c.crearIdentidad = [] { return std::make_unique<IdentidadFija>(); };
    c.listarPuertos = [puertos] { return puertos; };
    return std::make_unique<FrmCotelor>(std::move(c));
}

// The desktop of a check: a faster clock, and boxes counted (a check shows none).
class PlataformaDePrueba : public PlataformaQt {
  public:
    using PlataformaQt::PlataformaQt;
    void MsgBox(const std::string&, const std::string&, Icono) override { ++cajas; }
    int cajas = 0;
};

// The check's needs: the usual ports, no settings text of a window, and the
// given clock.
FrmPuerto::Pruebas Pruebas(Plataforma& plataforma) {
    return {[](const DireccionPuerto& d) { return CrearPuerto(d); },
            [] { return std::string("9600,n,8,1"); }, &plataforma};
}

// The window shown and active, and F2 pressed where the focus is.
void AbrirConF2(FrmCotelor& v) {
    v.show();
    v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTRY_VERIFY(v.findChild<FrmPuerto*>() != nullptr);
}

FrmPuerto* Dialogo(FrmCotelor& v) {
    v.AbrirDialogoPuerto();
    auto* d = v.findChild<FrmPuerto*>();
    if (d == nullptr || !d->isVisible()) qFatal("el diálogo Puerto no se abrió");
    return d;
}

void Guardar(FrmPuerto* d, const QString& direccion) {
    d->findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->setText(direccion);
    d->findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
}

QByteArray Contenido(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Texto(QWidget* dialogo, const char* etiqueta) {
    return dialogo->findChild<QLabel*>(QLatin1String(etiqueta))->text();
}

// The folders of an installation, for a user who is not root: the machine's
// belongs to root and is readable by all, the user's home is his own.
struct Instalacion {
    QTemporaryDir raiz;
    QString maquina = raiz.filePath(QStringLiteral("etc/cotelor"));
    QString usuario = raiz.filePath(QStringLiteral("home/.config/cotelor"));
    QString archivoUsuario = QDir(usuario).filePath(QLatin1String(kArchivoEleccion));

    bool Preparar() const {
        return QDir().mkpath(maquina) && QDir().mkpath(raiz.filePath(QStringLiteral("home"))) &&
               chmod(raiz.path().toLocal8Bit().constData(), 0755) == 0 &&
               Dar(raiz.filePath(QStringLiteral("home")));
    }
    // The user may write in it.
    static bool Dar(const QString& ruta) {
        return chown(ruta.toLocal8Bit().constData(), ComoOtroUsuario::kNadie,
                     ComoOtroUsuario::kNingunGrupo) == 0;
    }
};

// Two rows a check must not pick by itself.
std::vector<InfoPuerto> DosFilas() {
    InfoPuerto s0;
    s0.ruta = "/dev/ttyS0";
    s0.estado = FalloApertura::Ausente;
    InfoPuerto s1 = s0;
    s1.ruta = "/dev/ttyS1";
    return {s0, s1};
}

// Runs `accion` on every turn of the event loop while `d` checks a port,
// the first time once `listo` holds.
class DuranteLaPrueba : public QObject {
  public:
    DuranteLaPrueba(FrmPuerto& d, std::function<bool()> listo, std::function<void()> accion)
        : listo_(std::move(listo)), accion_(std::move(accion)) {
        reloj_.setInterval(2);
        QObject::connect(&reloj_, &QTimer::timeout, this, [this, &d] {
            if (!d.Probando() || !listo_()) return;
            accion_();
        });
        reloj_.start();
    }

  private:
    std::function<bool()> listo_;
    std::function<void()> accion_;
    QTimer reloj_;
};

// A name from outside, in one word or in many, `largo` characters: it starts
// with `comienzo` and ends with "-fin".
QString NombreLargo(const QString& comienzo, bool conEspacios = false, qsizetype largo = 1000) {
    QString nombre = comienzo;
    while (nombre.size() < largo - 4)
        nombre += conEspacios ? QStringLiteral(" palabra") : QStringLiteral("x");
    return nombre.left(largo - 4) + QStringLiteral("-fin");
}

// What a tooltip reads as it is rendered, the invisible break points it may
// carry left out.
QString TextoDeAyuda(const QString& ayuda) {
    QTextDocument documento;
    if (Qt::mightBeRichText(ayuda))
        documento.setHtml(ayuda);
    else
        documento.setPlainText(ayuda);
    return documento.toPlainText().remove(QChar(0x200B));
}

// The rectangle the tooltip `ayuda` of `control` takes once shown.
QRect MarcoDeAyuda(QWidget* control, const QString& ayuda) {
    QToolTip::showText(control->mapToGlobal(control->rect().center()), ayuda, control);
    QRect marco;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            marco = w->frameGeometry();
    QToolTip::hideText();
    return marco;
}

// Each message box as it was shown: its place on the screen and whether its
// text can be selected; each is answered with OK or No.
struct CajaMedida {
    QString nombre;
    QString texto;
    QRect marco;
    QRect pantalla;
    bool seleccionable;
    bool textoDentro;
};

// Whether the text of `caja`, as it is drawn, stays inside its label: a word
// that does not break runs past the label's right edge.
bool TextoDentro(QMessageBox& caja) {
    caja.grab();
    auto* etiqueta = caja.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* documento = etiqueta == nullptr ? nullptr : etiqueta->findChild<QTextDocument*>();
    return documento != nullptr && documento->size().width() <= etiqueta->contentsRect().width() &&
           documento->size().height() <= etiqueta->contentsRect().height();
}
class MedidorDeCajas : public QObject {
  public:
    MedidorDeCajas() {
        reloj_.setInterval(10);
        QObject::connect(&reloj_, &QTimer::timeout, this, [this] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (caja == nullptr || !caja->isVisible()) return;
            cajas.append({caja->objectName(), caja->text(), caja->frameGeometry(),
                          caja->screen()->availableGeometry(),
                          caja->textInteractionFlags().testFlag(Qt::TextSelectableByMouse),
                          TextoDentro(*caja)});
            QAbstractButton* boton = caja->button(QMessageBox::Ok);
            if (boton == nullptr) boton = caja->button(QMessageBox::No);
            boton->click();
        });
        reloj_.start();
    }
    QList<CajaMedida> cajas;

  private:
    QTimer reloj_;
};

// Where a long name from outside reaches the window.
enum class OrigenNombre { Programa, Descripcion, Linea };

}  // namespace

class PruebaDialogoPuerto : public QObject {
    Q_OBJECT

  private slots:
    void seAbreConF2YDesdeElMenuContextual() {
        QTemporaryDir carpeta;
        auto v = Ventana({carpeta.path()});
        AbrirConF2(*v);
        auto* d = v->findChild<FrmPuerto*>();
        QCOMPARE(d->windowTitle(), QStringLiteral("Puerto"));
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("LblEnUso"))->text().contains(kSinPuerto));
        d->reject();
        QTRY_VERIFY(v->findChild<FrmPuerto*>() == nullptr);

        // The same action is the window's context menu, and the layout is as it was.
        QCOMPARE(v->contextMenuPolicy(), Qt::ActionsContextMenu);
        auto* accion = v->findChild<QAction*>(QStringLiteral("AccionPuerto"));
        QVERIFY(v->actions().contains(accion));
        QCOMPARE(accion->shortcut(), QKeySequence(Qt::Key_F2));
        accion->trigger();
        QTRY_VERIFY(v->findChild<FrmPuerto*>() != nullptr);
        QCOMPARE(v->size(), QSize(370, 282));
    }

    // Asked for again while it is open, the dialog comes forward; F2 again,
    // in the dialog or on the window, or the context menu's action never
    // open a second one.
    void abiertoVuelveAlFrenteYNoSeDuplica() {
        QTemporaryDir carpeta;
        auto v = Ventana({carpeta.path()});
        AbrirConF2(*v);
        QPointer<FrmPuerto> d = v->findChild<FrmPuerto*>();
        QVERIFY(QTest::qWaitForWindowActive(d));

        // The user has gone to another program's window meanwhile.
        QWidget otra;
        otra.show();
        otra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otra));
        v->findChild<QAction*>(QStringLiteral("AccionPuerto"))->trigger();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(QApplication::activeWindow(), d.data());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClick(v->windowHandle(), Qt::Key_F2);
        QCoreApplication::processEvents();
        QVERIFY(d && d->isVisible());
        QCOMPARE(v->findChildren<FrmPuerto*>(), QList<FrmPuerto*>{d.data()});
    }

    void listaLosPuertosYGuardaLaRutaEstable() {
        QTemporaryDir carpeta;
        InfoPuerto usb;
        usb.ruta = "/dev/ttyUSB0";
        usb.rutaEstable = "/dev/serial/by-id/usb-Marca_Adaptador_A1B2-if00-port0";
        usb.descripcion = "Adaptador serie";
        usb.estado = FalloApertura::EnUso;
        usb.poseedor = PoseedorPuerto{4321, "ser2net"};
        InfoPuerto s0;
        s0.ruta = "/dev/ttyS0";
        s0.estado = FalloApertura::Permiso;
        s0.grupo = "dialout";
        s0.remedio =
            "el dispositivo es del grupo dialout; agregue su usuario a ese grupo "
            "(sudo usermod -aG dialout caja) y vuelva a iniciar la sesión";
        auto v = Ventana({carpeta.path()}, {usb, s0});
        FrmPuerto* d = Dialogo(*v);

        auto* lista = d->findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        QCOMPARE(lista->topLevelItemCount(), 2);
        QCOMPARE(lista->topLevelItem(0)->text(0), usb.ruta);
        QCOMPARE(lista->topLevelItem(0)->text(2), usb.descripcion);
        QCOMPARE(lista->topLevelItem(0)->text(3), usb.rutaEstable);
        QCOMPARE(lista->topLevelItem(0)->text(1),
                 QStringLiteral("en uso por el proceso 4321 (ser2net)"));
        QCOMPARE(lista->topLevelItem(1)->text(1),
                 QStringLiteral("permiso denegado (grupo dialout)"));

        // The chosen port's state in full, the remedy included.
        lista->setCurrentItem(lista->topLevelItem(1));
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("LblDetalle"))
                    ->text()
                    .contains(QStringLiteral("usermod -aG dialout")));
        auto* campo = d->findChild<QLineEdit*>(QStringLiteral("TxtPuerto"));
        QCOMPARE(campo->text(), s0.ruta);
        lista->setCurrentItem(lista->topLevelItem(0));
        QCOMPARE(campo->text(), usb.rutaEstable);
        // That adapter is not on this machine: saved once the user says so.
        CerradorDeCajas conSi(QMessageBox::Yes);
        d->findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
        QCOMPARE(conSi.cajas.size(), 1);
        QVERIFY(
            conSi.cajas[0].texto.startsWith(usb.rutaEstable + QStringLiteral(" no existe ahora")));

        QTRY_VERIFY(v->findChild<FrmPuerto*>() == nullptr);
        QCOMPARE(QString::fromStdString(v->DireccionPuerto()), usb.rutaEstable);
        QCOMPARE(Contenido(carpeta.filePath(QLatin1String(kArchivoEleccion))),
                 "[CAJA2Puerto]\nPuerto=" + usb.rutaEstable.toUtf8() + "\n");
    }

    void elProximoPedidoVaAlPuertoGuardado() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        QTemporaryDir carpeta;
        const std::string estable = NombreEstable(carpeta, dispositivo);
        auto v = Ventana({carpeta.path()});
        Guardar(Dialogo(*v), QString::fromStdString(estable));
        QCOMPARE(v->DireccionPuerto(), estable);
        // Saving takes nothing: the port is opened by the next request.
        QVERIFY(!v->prf_port().PortOpen());

        v->findChild<QLineEdit*>(QStringLiteral("TxtFields_2"))->setText("1");
        v->findChild<QLineEdit*>(QStringLiteral("TxtFields_3"))->setText("2");
        CerradorDeCajas cerrador;
        v->findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
        QCOMPARE(simulador.Tramas(), 1);
        QVERIFY(cerrador.cajas.isEmpty());
        QCOMPARE(v->Enlace().Respuesta()[1], std::string("0600"));
    }

    void loQueNoSirveNoSeGuardaYSeDice_data() {
        QTest::addColumn<bool>("carpetaValida");
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("direccion de red incompleta") << true << "tcp://127.0.0.1"
                                                     << "Dirección de red inválida";
        QTest::newRow("campo vacio") << true << "  "
                                     << "Falta el dispositivo";
        QTest::newRow("direccion de red sin tcp://")
            << true << "127.0.0.1:27001"
            << "escríbala con tcp:// adelante (tcp://127.0.0.1:27001)";
        QTest::newRow("algo que no es un puerto") << true << "/dev/null"
                                                  << "/dev/null no es un puerto serie";
        // A line break would plant another workstation's section in the file.
        QTest::newRow("salto de linea") << true << "/dev/ttyS0\n[OTRAPuerto]\nPuerto=/dev/ttyS1"
                                        << "No se guarda: la dirección tiene un salto de línea";
        QTest::newRow("caracter de control") << true << "/dev/tty\x1bS0"
                                             << "un carácter de control (U+001B)";
        QTest::newRow("carpeta donde no se puede escribir")
            << false << "tcp://127.0.0.1:4001"
            << "es un archivo y no una carpeta (bórrelo o cámbiele el nombre). El puerto no se "
               "cambió.";
    }
    void loQueNoSirveNoSeGuardaYSeDice() {
        QFETCH(bool, carpetaValida);
        QFETCH(QString, direccion);
        QFETCH(QString, aviso);
        QTemporaryDir raiz;
        // A plain file where the folder should be: nothing can be written there.
        QString carpeta = raiz.path();
        if (!carpetaValida) {
            carpeta = raiz.filePath(QStringLiteral("archivo"));
            QFile f(carpeta);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto v = Ventana({carpeta});
        FrmPuerto* d = Dialogo(*v);
        Guardar(d, direccion);
        auto* etiqueta = d->findChild<QLabel*>(QStringLiteral("LblAviso"));
        QVERIFY(d->isVisible());
        QVERIFY(etiqueta->isVisible());
        QVERIFY2(etiqueta->text().contains(aviso), qPrintable(etiqueta->text()));
        QCOMPARE(v->DireccionPuerto(), std::string(kSinPuerto));
        QVERIFY(QDir(raiz.path()).entryList(QDir::Files).filter(kArchivoEleccion).isEmpty());
    }

    // "Probar" sends the status request to the port written and leaves the
    // verdict in the dialog.
    void probarDiceQueVolvio_data() {
        QTest::addColumn<int>("escenario");
        QTest::addColumn<QString>("dice");
        QTest::newRow("responde") << int(sim::Escenario::Normal)
                                  << "la impresora responde. ESTADO IMPRESORA: 0600";
        QTest::newRow("silencio") << int(sim::Escenario::Silencio) << "no volvió nada";
        QTest::newRow("eco") << int(sim::Escenario::Eco) << "volvió la misma trama";
    }
    void probarDiceQueVolvio() {
        QFETCH(int, escenario);
        QFETCH(QString, dice);
        sim::SimuladorEnHilo impresora({.escenario = sim::Escenario(escenario)});
        const std::string dispositivo = impresora.Iniciar();
        QVERIFY(!dispositivo.empty());
        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);  // the three seconds take 150 ms
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {},
                    EleccionPuerto({carpeta.path()}, "caja2"), {}, Pruebas(plataforma));
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))
            ->setText(QString::fromStdString(dispositivo));
        d.findChild<QPushButton*>(QStringLiteral("CmdProbar"))->click();
        QVERIFY(!d.Probando());
        const QString texto = d.findChild<QLabel*>(QStringLiteral("LblPrueba"))->text();
        QVERIFY2(texto.startsWith(QString::fromStdString(dispositivo) + ": "), qPrintable(texto));
        QVERIFY2(texto.contains(dice), qPrintable(texto));
        QCOMPARE(impresora.Tramas(), 1);
        QCOMPARE(plataforma.cajas, 0);
    }

    // "Buscar" tries each free port listed, passes over a held one, stops at
    // the printer and selects it; the dialog keeps handling events meanwhile,
    // and the search can be stopped between ports.
    void buscarEncuentraSeleccionaYSePuedeDetener() {
        sim::SimuladorEnHilo muda({.escenario = sim::Escenario::Silencio});
        sim::SimuladorEnHilo muda2({.escenario = sim::Escenario::Silencio});
        sim::SimuladorEnHilo tomada;
        sim::SimuladorEnHilo impresora;
        const auto info = [](const std::string& ruta, FalloApertura estado) {
            InfoPuerto p;
            p.ruta = QString::fromStdString(ruta);
            p.estado = estado;
            return p;
        };
        const std::vector<InfoPuerto> lista{info(muda.Iniciar(), FalloApertura::Ninguno),
                                            info(tomada.Iniciar(), FalloApertura::EnUso),
                                            info(impresora.Iniciar(), FalloApertura::Ninguno)};
        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);
        {
            FrmPuerto d(
                kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({carpeta.path()}, "caja2"),
                [lista] { return lista; }, Pruebas(plataforma));
            d.show();
            d.findChild<QPushButton*>(QStringLiteral("CmdBuscar"))->click();
            const QString texto = d.findChild<QLabel*>(QStringLiteral("LblPrueba"))->text();
            QVERIFY2(texto.startsWith(QStringLiteral("La impresora respondió en ") + lista[2].ruta),
                     qPrintable(texto));
            QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->text(), lista[2].ruta);
            QCOMPARE(muda.Tramas(), 1);
            QCOMPARE(tomada.Tramas(), 0);
            QCOMPARE(impresora.Tramas(), 1);
        }
        // Stopped while the first port is checked: the second is never asked.
        const std::vector<InfoPuerto> dos{info(muda.Dispositivo(), FalloApertura::Ninguno),
                                          info(muda2.Iniciar(), FalloApertura::Ninguno)};
        FrmPuerto d(
            kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({carpeta.path()}, "caja2"),
            [dos] { return dos; }, Pruebas(plataforma));
        d.show();
        auto* buscar = d.findChild<QPushButton*>(QStringLiteral("CmdBuscar"));
        QTimer detener;
        detener.setInterval(5);
        QObject::connect(&detener, &QTimer::timeout, &d, [&] {
            if (muda.Tramas() < 2) return;
            detener.stop();
            QCOMPARE(buscar->text(), QStringLiteral("&Detener"));
            buscar->click();
        });
        detener.start();
        buscar->click();
        QVERIFY(!d.Probando());
        QCOMPARE(muda2.Tramas(), 0);
        QVERIFY(d.findChild<QLabel*>(QStringLiteral("LblPrueba"))
                    ->text()
                    .startsWith(QStringLiteral("Búsqueda detenida después de 1 de 2")));
        QCOMPARE(buscar->text(), QStringLiteral("&Buscar"));
    }

    // A device that is not there now (an unplugged adapter) is saved only
    // once the user confirms.
    void unDispositivoAusenteSeGuardaSoloSiSeConfirma() {
        QTemporaryDir carpeta;
        auto v = Ventana({carpeta.path()});
        const QString ausente = QStringLiteral("/dev/ttyUSB-cotelor-desenchufado");
        {
            CerradorDeCajas conNo(QMessageBox::No);
            FrmPuerto* d = Dialogo(*v);
            Guardar(d, ausente);
            QCOMPARE(conNo.cajas.size(), 1);
            QCOMPARE(conNo.cajas[0].icono, QMessageBox::Question);
            QVERIFY(d->isVisible());
            QVERIFY(!QFile::exists(carpeta.filePath(QLatin1String(kArchivoEleccion))));
            QCOMPARE(v->DireccionPuerto(), std::string(kSinPuerto));
        }
        CerradorDeCajas conSi(QMessageBox::Yes);
        Guardar(v->findChild<FrmPuerto*>(), ausente);
        QTRY_VERIFY(v->findChild<FrmPuerto*>() == nullptr);
        QCOMPARE(QString::fromStdString(v->DireccionPuerto()), ausente);
        QCOMPARE(Contenido(carpeta.filePath(QLatin1String(kArchivoEleccion))),
                 "[CAJA2Puerto]\nPuerto=" + ausente.toUtf8() + "\n");
    }

    // A user who may not write in the machine's folder is told, before
    // saving, that the port is saved for him alone, where and why; the save
    // goes there, and the dialog opened again names that file as the one the
    // port was chosen in.
    void unUsuarioSinPermisoGuardaParaSiYSeLeDiceDonde() {
        if (geteuid() != 0) QSKIP("hace falta root para preparar las carpetas de otro usuario");
        Instalacion inst;
        QVERIFY(inst.Preparar());
        const ComoOtroUsuario otro;
        if (!otro.Basta()) QSKIP("root no puede volverse otro usuario aquí");
        auto v = Ventana({inst.maquina, inst.usuario});
        FrmPuerto* d = Dialogo(*v);
        QCOMPARE(Texto(d, "LblDestino"),
                 QStringLiteral("Se guarda sólo para este usuario, en %1, porque no tiene permiso "
                                "para escribir en la carpeta %2 (para guardarlo allí, abra el "
                                "programa como administrador).")
                     .arg(inst.archivoUsuario, inst.maquina));
        CerradorDeCajas cerrador;
        Guardar(d, QStringLiteral("tcp://127.0.0.1:4001"));
        QTRY_VERIFY(v->findChild<FrmPuerto*>() == nullptr);
        QVERIFY(cerrador.cajas.isEmpty());
        QCOMPARE(Contenido(inst.archivoUsuario), "[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4001\n");
        QVERIFY(QDir(inst.maquina).isEmpty());

        d = Dialogo(*v);
        QCOMPARE(Texto(d, "LblEnUso"),
                 QStringLiteral("Puerto en uso: tcp://127.0.0.1:4001 (elegido en esta estación, "
                                "guardado en %1)")
                     .arg(inst.archivoUsuario));
        QCOMPARE(
            Texto(d, "LblDestino"),
            QStringLiteral("Se guarda sólo para este usuario, en %1").arg(inst.archivoUsuario));
        d->reject();
    }

    // The machine's folder that refuses the file only once Guardar is pressed
    // (its permissions changed meanwhile): the port is saved for this user,
    // and a box says so, since the dialog had named the machine's file.
    void siLaCarpetaDeLaMaquinaFallaAlGuardarUnaCajaDiceDondeFue() {
        if (geteuid() != 0) QSKIP("hace falta root para preparar las carpetas de otro usuario");
        Instalacion inst;
        QVERIFY(inst.Preparar());
        QVERIFY(Instalacion::Dar(inst.maquina));
        const ComoOtroUsuario otro;
        if (!otro.Basta()) QSKIP("root no puede volverse otro usuario aquí");
        auto v = Ventana({inst.maquina, inst.usuario});
        FrmPuerto* d = Dialogo(*v);
        QCOMPARE(Texto(d, "LblDestino"),
                 QStringLiteral("Se guarda para toda la máquina en %1")
                     .arg(QDir(inst.maquina).filePath(QLatin1String(kArchivoEleccion))));
        QVERIFY(QFile::setPermissions(inst.maquina, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther |
                                                        QFileDevice::ExeOther));
        CerradorDeCajas cerrador;
        Guardar(d, QStringLiteral("tcp://127.0.0.1:4002"));
        QTRY_VERIFY(v->findChild<FrmPuerto*>() == nullptr);
        QCOMPARE(cerrador.cajas.size(), 1);
        QCOMPARE(cerrador.cajas[0].icono, QMessageBox::Information);
        QCOMPARE(cerrador.cajas[0].texto,
                 QStringLiteral("El puerto se guardó sólo para este usuario, en %1, porque no "
                                "tiene permiso para escribir en la carpeta %2 (para guardarlo "
                                "allí, abra el programa como administrador).")
                     .arg(inst.archivoUsuario, inst.maquina));
        QCOMPARE(Contenido(inst.archivoUsuario), "[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4002\n");
        QCOMPARE(v->DireccionPuerto(), std::string("tcp://127.0.0.1:4002"));
    }

    // What another program calls itself is shown as text: markup is not
    // rendered (it would grow the dialog past the screen) and a terminal's
    // escapes stay characters.
    void elNombreDeOtroProgramaSeMuestraComoTexto() {
        const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(maestro >= 0);
        QVERIFY(grantpt(maestro) == 0 && unlockpt(maestro) == 0);
        const QString ruta = QString::fromLocal8Bit(ptsname(maestro));
        ProgramaConNombre otro(kNombreHostil, ruta);
        QVERIFY(otro.Listo());

        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);
        FrmPuerto d(
            ruta.toStdString(), OrigenPuerto::Opcion, {}, EleccionPuerto({carpeta.path()}, "caja2"),
            [ruta] {
                return std::vector<InfoPuerto>{ExaminarPuerto(*LeerDireccion(ruta.toStdString()))};
            },
            Pruebas(plataforma));
        d.show();
        auto* lista = d.findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        QTreeWidgetItem* fila = lista->topLevelItem(0);
        QVERIFY2(fila->text(1).contains(kNombreHostil), qPrintable(fila->text(1)));
        lista->setCurrentItem(fila);
        d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->setText(ruta);
        d.findChild<QPushButton*>(QStringLiteral("CmdProbar"))->click();
        QVERIFY(!d.Probando());

        // The tooltip, as it is rendered, reads the name as it is.
        const QString ayuda = fila->toolTip(1);
        QTextDocument documento;
        if (Qt::mightBeRichText(ayuda))
            documento.setHtml(ayuda);
        else
            documento.setPlainText(ayuda);
        QVERIFY2(documento.toPlainText().contains(kNombreHostil), qPrintable(ayuda));
        // The state below the list and the check's verdict name it, as text.
        QStringList conNombre;
        for (QLabel* etiqueta : d.findChildren<QLabel*>()) {
            if (!etiqueta->text().contains(kNombreHostil)) continue;
            conNombre << etiqueta->objectName();
            QVERIFY2(etiqueta->textFormat() == Qt::PlainText, qPrintable(etiqueta->objectName()));
        }
        QCOMPARE(conNombre,
                 (QStringList{QStringLiteral("LblDetalle"), QStringLiteral("LblPrueba")}));
        // Rendered, the image alone would be 3000 pixels wide.
        QVERIFY2(d.sizeHint().width() < 2000 && d.sizeHint().height() < 2000,
                 qPrintable(
                     QStringLiteral("%1x%2").arg(d.sizeHint().width()).arg(d.sizeHint().height())));
        close(maestro);
    }

    // A 1,000-character name without a space (or the longest name read, with
    // many), from the program that holds the port, the port's description and stable name, or the
    // line, never takes the dialog, its list or a message box past the screen;
    // where it is cut, it is cut in the middle and the whole name is in the
    // tooltip, or the box's text can be selected.
    void unNombreLargoNoPasaDeLaPantalla_data() {
        QTest::addColumn<OrigenNombre>("origen");
        QTest::addColumn<bool>("conEspacios");
        QTest::newRow("el programa que tiene el puerto") << OrigenNombre::Programa << false;
        QTest::newRow("el programa, 4000 caracteres con espacios")
            << OrigenNombre::Programa << true;
        QTest::newRow("la descripcion y la ruta estable") << OrigenNombre::Descripcion << false;
        QTest::newRow("lo que dijo la linea") << OrigenNombre::Linea << false;
    }
    void unNombreLargoNoPasaDeLaPantalla() {
        QFETCH(OrigenNombre, origen);
        QFETCH(bool, conEspacios);
        QStringList nombres;
        std::vector<InfoPuerto> filas = DosFilas();
        QString direccion = QString::fromLatin1(kSinPuerto);
        QString mensaje;
        const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(maestro >= 0);
        QVERIFY(grantpt(maestro) == 0 && unlockpt(maestro) == 0);
        std::optional<ProgramaConNombre> otro;
        if (origen == OrigenNombre::Programa) {
            nombres << NombreLargo(QStringLiteral("programa"), conEspacios,
                                   conEspacios ? 4000 : 1000);
            direccion = QString::fromLocal8Bit(ptsname(maestro));
            otro.emplace(nombres[0], direccion);
            QVERIFY(otro->Listo());
            filas.push_back(ExaminarPuerto(*LeerDireccion(direccion.toStdString())));
        } else if (origen == OrigenNombre::Descripcion) {
            InfoPuerto usb;
            usb.ruta = QStringLiteral("/dev/ttyUSB-cotelor-ausente");
            usb.descripcion = NombreLargo(QStringLiteral("Adaptador"));
            usb.rutaEstable = NombreLargo(QStringLiteral("/dev/serial/by-id/usb-"));
            usb.estado = FalloApertura::Ausente;
            filas.push_back(usb);
            nombres << usb.descripcion << usb.rutaEstable;
            direccion = usb.rutaEstable;
        } else {
            nombres << NombreLargo(QStringLiteral("ZZZZ"));
            mensaje = QStringLiteral("ESTADO IMPRESORA: %1\rESTADO FISCAL: 0600").arg(nombres[0]);
        }

        QTemporaryDir carpeta;
        ComponentesVentana c = Componentes(std::make_unique<PuertoQt>(direccion.toStdString()));
        c.direccionPuerto = direccion.toStdString();
        c.carpetasEleccion = {carpeta.path()};
        c.listarPuertos = [filas] { return filas; };
        FrmCotelor v(std::move(c));
        const QRect pantalla = v.screen()->availableGeometry();
        MedidorDeCajas medidor;

        // A request to the port: the boxes that say why it did not go out.
        EscribirCampos(v, {QString(), QString(), QStringLiteral("1"), QStringLiteral("2")});
        v.findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
        if (!mensaje.isEmpty())
            PlataformaVentana(&v).MsgBox(mensaje.toStdString(), "", Icono::Informacion);

        // The dialog: each row chosen, the port checked, and saved (or not).
        FrmPuerto* d = Dialogo(v);
        auto* lista = d->findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        const auto cabe = [&](const char* paso) {
            // As the user sees it: once the dialog has taken its new size.
            QCoreApplication::processEvents();
            QVERIFY2(pantalla.contains(d->frameGeometry()),
                     qPrintable(QStringLiteral("%1: el diálogo ocupa %2x%3 en %4x%5")
                                    .arg(QLatin1String(paso))
                                    .arg(d->frameGeometry().width())
                                    .arg(d->frameGeometry().height())
                                    .arg(pantalla.width())
                                    .arg(pantalla.height())));
            for (int col = 0; col < lista->columnCount(); ++col)
                QVERIFY2(lista->columnWidth(col) <= lista->viewport()->width(),
                         qPrintable(QStringLiteral("%1: la columna %2 mide %3")
                                        .arg(QLatin1String(paso))
                                        .arg(col)
                                        .arg(lista->columnWidth(col))));
        };
        cabe("al abrir");
        QStringList alcanzados;
        const auto mirar = [&](const QString& donde, const QString& texto, const QString& ayuda,
                               QWidget* control) {
            const QString leida = TextoDeAyuda(ayuda);
            for (const QString& nombre : nombres) {
                if (texto.contains(nombre)) alcanzados << nombre;
                if (!leida.contains(nombre)) continue;
                alcanzados << nombre;
                const QRect marco = MarcoDeAyuda(control, ayuda);
                QVERIFY2(pantalla.contains(marco),
                         qPrintable(QStringLiteral("la ayuda de %1 ocupa %2x%3")
                                        .arg(donde)
                                        .arg(marco.width())
                                        .arg(marco.height())));
            }
        };
        const auto mirarEtiquetas = [&] {
            for (QLabel* etiqueta : d->findChildren<QLabel*>()) {
                if (!etiqueta->isVisible()) continue;
                // What it shows, whole in its place.
                QVERIFY2(etiqueta->heightForWidth(etiqueta->width()) <= etiqueta->height(),
                         qPrintable(QStringLiteral("%1 necesita %2 de alto y tiene %3")
                                        .arg(etiqueta->objectName())
                                        .arg(etiqueta->heightForWidth(etiqueta->width()))
                                        .arg(etiqueta->height())));
                mirar(etiqueta->objectName(), etiqueta->text(), etiqueta->toolTip(), etiqueta);
            }
        };
        for (int fila = 0; fila < lista->topLevelItemCount(); ++fila) {
            QTreeWidgetItem* item = lista->topLevelItem(fila);
            lista->setCurrentItem(item);
            cabe("al elegir una fila");
            mirarEtiquetas();
            for (int col = 0; col < lista->columnCount(); ++col)
                mirar(QStringLiteral("la columna %1").arg(col), QString(), item->toolTip(col),
                      lista->viewport());
        }
        d->findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->setText(direccion);
        d->findChild<QPushButton*>(QStringLiteral("CmdProbar"))->click();
        QTRY_VERIFY(!d->Probando());
        cabe("al probar");
        mirarEtiquetas();
        d->findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
        cabe("al guardar");
        mirarEtiquetas();

        QVERIFY(!medidor.cajas.isEmpty());
        for (const CajaMedida& caja : medidor.cajas) {
            QVERIFY2(caja.pantalla.contains(caja.marco),
                     qPrintable(QStringLiteral("la caja %1 ocupa %2x%3: %4")
                                    .arg(caja.nombre)
                                    .arg(caja.marco.width())
                                    .arg(caja.marco.height())
                                    .arg(caja.texto.left(60))));
            QVERIFY2(caja.seleccionable, qPrintable(caja.texto.left(60)));
            QVERIFY2(caja.textoDentro, qPrintable(caja.texto.left(60)));
            for (const QString& nombre : nombres)
                if (caja.texto.contains(nombre)) alcanzados << nombre;
        }
        for (const QString& nombre : nombres)
            QVERIFY2(alcanzados.contains(nombre), qPrintable(nombre.left(30)));
        close(maestro);
    }

    // A port chosen while a request runs leaves that request its own port; the
    // next request takes the new one.
    void duranteUnPedidoElCambioEsperaAlSiguiente() {
        sim::SimuladorEnHilo ocupada(
            {.escenario = sim::Escenario::Ocupado, .segundosOcupado = 1.0});
        sim::SimuladorEnHilo nueva;
        const std::string primera = ocupada.Iniciar();
        const std::string segunda = nueva.Iniciar();
        QVERIFY(!primera.empty() && !segunda.empty());
        QTemporaryDir carpeta;
        const std::string estable = NombreEstable(carpeta, segunda);
        ComponentesVentana c = Componentes(std::make_unique<PuertoQt>(primera));
        c.direccionPuerto = primera;
        c.carpetasEleccion = {carpeta.path()};
        c.listarPuertos = [] { return std::vector<InfoPuerto>{}; };
        FrmCotelor v(std::move(c));
        v.findChild<QLineEdit*>(QStringLiteral("TxtFields_2"))->setText("1");
        v.findChild<QLineEdit*>(QStringLiteral("TxtFields_3"))->setText("2");

        PuertoSerie* durante = nullptr;
        QTimer sondeo;
        sondeo.setInterval(10);
        QObject::connect(&sondeo, &QTimer::timeout, &v, [&] {
            if (ocupada.Tramas() == 0 || durante != nullptr) return;
            durante = &v.prf_port();
            Guardar(Dialogo(v), QString::fromStdString(estable));
            QVERIFY(&v.prf_port() == durante);
        });
        sondeo.start();
        CerradorDeCajas cerrador;
        v.findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
        sondeo.stop();
        QVERIFY(durante != nullptr);
        QVERIFY(cerrador.cajas.isEmpty());
        QCOMPARE(ocupada.Tramas(), 1);
        QCOMPARE(nueva.Tramas(), 0);
        // Between the two requests the dialog shows the port saved as the one
        // in use, chosen at this workstation.
        FrmPuerto* d = Dialogo(v);
        QCOMPARE(Texto(d, "LblEnUso"),
                 QStringLiteral("Puerto en uso: %1 (elegido en esta estación, guardado en %2)")
                     .arg(QString::fromStdString(estable),
                          carpeta.filePath(QLatin1String(kArchivoEleccion))));
        d->reject();
        QTRY_VERIFY(v.findChild<FrmPuerto*>() == nullptr);

        v.findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
        QCOMPARE(nueva.Tramas(), 1);
        QCOMPARE(ocupada.Tramas(), 1);
        QCOMPARE(v.DireccionPuerto(), estable);
        QVERIFY(cerrador.cajas.isEmpty());
    }

    // Probar and Buscar, clicked with the mouse or pressed with their keys,
    // never change the field: the port saved is the port tested, and the
    // focus goes back where it was, never to the list.
    void probarYBuscarNoCambianElCampo() {
        sim::SimuladorEnHilo impresora;
        sim::SimuladorEnHilo muda({.escenario = sim::Escenario::Silencio});
        const std::string dispositivo = impresora.Iniciar();
        QVERIFY(!dispositivo.empty() && !muda.Iniciar().empty());
        QTemporaryDir carpeta;
        const QString estable = QString::fromStdString(NombreEstable(carpeta, dispositivo));
        InfoPuerto libre;
        libre.ruta = QString::fromStdString(muda.Dispositivo());
        std::vector<InfoPuerto> filas = DosFilas();
        filas.push_back(libre);
        PlataformaDePrueba plataforma(20.0);
        FrmPuerto d(
            kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({carpeta.path()}, "caja2"),
            [filas] { return filas; }, Pruebas(plataforma));
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* campo = d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"));
        auto* lista = d.findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        auto* probar = d.findChild<QPushButton*>(QStringLiteral("CmdProbar"));
        auto* buscar = d.findChild<QPushButton*>(QStringLiteral("CmdBuscar"));
        campo->setText(estable);
        // Nor does the list get the focus while the check runs.
        bool listaConFoco = false;
        DuranteLaPrueba mirar(
            d, [] { return true; },
            [&] { listaConFoco = listaConFoco || QApplication::focusWidget() == lista; });

        QTest::mouseClick(probar, Qt::LeftButton);
        QVERIFY(!d.Probando());
        QCOMPARE(campo->text(), estable);
        QVERIFY2(Texto(&d, "LblPrueba")
                     .startsWith(estable + QStringLiteral(": la impresora "
                                                          "responde")),
                 qPrintable(Texto(&d, "LblPrueba")));
        QVERIFY(QApplication::focusWidget() != lista);
        QCOMPARE(QApplication::focusWidget(), probar);

        // With the keys: Space on the button that has the focus.
        probar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(probar, Qt::Key_Space);
        QVERIFY(!d.Probando());
        QCOMPARE(campo->text(), estable);
        QCOMPARE(QApplication::focusWidget(), probar);
        QCOMPARE(impresora.Tramas(), 2);

        // A search that finds nothing leaves the field as the user wrote it.
        QTest::mouseClick(buscar, Qt::LeftButton);
        QVERIFY(!d.Probando());
        QCOMPARE(muda.Tramas(), 1);
        QCOMPARE(campo->text(), estable);
        QCOMPARE(QApplication::focusWidget(), buscar);
        QVERIFY(!listaConFoco);

        // Guardar saves what was tested.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CmdGuardar")), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.Elegido());
        QCOMPARE(QString::fromStdString(d.Elegido()->Escrito()), estable);
        QCOMPARE(Contenido(carpeta.filePath(QLatin1String(kArchivoEleccion))),
                 "[CAJA2Puerto]\nPuerto=" + estable.toUtf8() + "\n");
    }

    // Entering the list by the keyboard picks nothing: only a row the user
    // chooses writes the field.
    void entrarEnLaListaNoEligeUnaFila() {
        QTemporaryDir carpeta;
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {},
                    EleccionPuerto({carpeta.path()}, "caja2"), [] { return DosFilas(); });
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* campo = d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"));
        auto* lista = d.findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        lista->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), lista);
        QCOMPARE(campo->text(), QString::fromLatin1(kSinPuerto));
        QTest::keyClick(lista, Qt::Key_Down);
        QVERIFY2(campo->text().startsWith(QStringLiteral("/dev/ttyS")), qPrintable(campo->text()));
    }

    // With --simulador the dialog says the simulator is in use; its
    // pseudo-terminal is no workstation's port and is not saved.
    void elSimuladorNoSeGuarda() {
        sim::SimuladorEnHilo simulador;
        const std::string pty = simulador.Iniciar();
        QVERIFY(!pty.empty());
        QTemporaryDir carpeta;
        FrmPuerto d(pty, OrigenPuerto::Simulador, {}, EleccionPuerto({carpeta.path()}, "caja2"),
                    [] { return std::vector<InfoPuerto>{}; });
        d.show();
        QVERIFY2(Texto(&d, "LblEnUso")
                     .contains(QStringLiteral("el simulador de impresora incorporado, pedido con "
                                              "--simulador; no se guarda")),
                 qPrintable(Texto(&d, "LblEnUso")));
        CerradorDeCajas cerrador(QMessageBox::Yes);
        d.findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
        QVERIFY(d.isVisible());
        QVERIFY(cerrador.cajas.isEmpty());
        const QString aviso = Texto(&d, "LblAviso");
        QVERIFY2(aviso.startsWith(QStringLiteral("No se guarda: %1 es un pseudo-terminal")
                                      .arg(QString::fromStdString(pty))),
                 qPrintable(aviso));
        QVERIFY2(aviso.contains(QStringLiteral("/dev/serial/by-id/")), qPrintable(aviso));
        QVERIFY(!QFile::exists(carpeta.filePath(QLatin1String(kArchivoEleccion))));
    }

    // The wait said for a network address includes its connection's limit.
    void laEsperaDeUnaDireccionDeRedIncluyeLaConexion() {
        QTcpServer servidor;  // connections complete, and nothing answers
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        const QString direccion = QStringLiteral("tcp://127.0.0.1:%1").arg(servidor.serverPort());
        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {},
                    EleccionPuerto({carpeta.path()}, "caja2"), {}, Pruebas(plataforma));
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->setText(direccion);
        QString durante;
        DuranteLaPrueba mirar(
            d, [] { return true; }, [&] { durante = Texto(&d, "LblPrueba"); });
        d.findChild<QPushButton*>(QStringLiteral("CmdProbar"))->click();
        QCOMPARE(durante, QStringLiteral("Probando %1: se conecta (hasta 5 segundos), se envía un "
                                         "pedido de estado y se espera la respuesta, hasta 3 "
                                         "segundos más...")
                              .arg(direccion));
    }

    // One free port is said in the singular.
    void unSoloPuertoLibreSeDiceEnSingular() {
        sim::SimuladorEnHilo muda({.escenario = sim::Escenario::Silencio});
        InfoPuerto libre;
        libre.ruta = QString::fromStdString(muda.Iniciar());
        QVERIFY(!libre.ruta.isEmpty());
        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);
        FrmPuerto d(
            kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({carpeta.path()}, "caja2"),
            [libre] { return std::vector<InfoPuerto>{libre}; }, Pruebas(plataforma));
        d.show();
        d.findChild<QPushButton*>(QStringLiteral("CmdBuscar"))->click();
        QCOMPARE(Texto(&d, "LblPrueba"),
                 QStringLiteral("La impresora no respondió en el único puerto libre, %1.")
                     .arg(libre.ruta));
    }

    // What was said about an address goes when the address changes.
    void elAvisoSeVaAlCambiarElCampo() {
        QTemporaryDir carpeta;
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {},
                    EleccionPuerto({carpeta.path()}, "caja2"), {});
        d.show();
        auto* campo = d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"));
        auto* aviso = d.findChild<QLabel*>(QStringLiteral("LblAviso"));
        campo->setText(QStringLiteral("tcp://127.0.0.1"));
        d.findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
        QVERIFY(aviso->isVisible());
        QTest::keyClick(campo, Qt::Key_1);
        QVERIFY(!aviso->isVisible());
        campo->setText(QStringLiteral("127.0.0.1:4001"));
        d.findChild<QPushButton*>(QStringLiteral("CmdGuardar"))->click();
        QVERIFY(aviso->isVisible());
        campo->setText(QStringLiteral("tcp://127.0.0.1:4001"));
        QVERIFY(!aviso->isVisible());
    }

    // A user who cannot save anywhere hears it before being asked about an
    // absent device.
    void sinDondeGuardarNoSePreguntaPorElDispositivo() {
        QTemporaryDir raiz;
        const QString archivo = raiz.filePath(QStringLiteral("archivo"));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({archivo}, "caja2"),
                    {});
        d.show();
        CerradorDeCajas cerrador(QMessageBox::Yes);
        Guardar(&d, QStringLiteral("/dev/ttyUSB-cotelor-desenchufado"));
        QVERIFY(cerrador.cajas.isEmpty());
        QVERIFY(d.isVisible());
        QCOMPARE(Texto(&d, "LblAviso"),
                 QStringLiteral("No se puede guardar: %1 es un archivo y no una carpeta (bórrelo "
                                "o cámbiele el nombre). El puerto no se cambió.")
                     .arg(archivo));
    }

    // A choice already in the machine's file, which this user can write, is
    // saved there again: for the whole machine.
    void laEleccionDeLaMaquinaSeGuardaParaToda() {
        QTemporaryDir maquina;
        QTemporaryDir usuario;
        const QString archivo = maquina.filePath(QLatin1String(kArchivoEleccion));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4001\n");
        f.close();
        FrmPuerto d("tcp://127.0.0.1:4001", OrigenPuerto::Guardado, {},
                    EleccionPuerto({maquina.path(), usuario.path()}, "caja2"), {});
        d.show();
        QCOMPARE(Texto(&d, "LblDestino"),
                 QStringLiteral("Se guarda para toda la máquina en %1").arg(archivo));
        CerradorDeCajas cerrador;
        Guardar(&d, QStringLiteral("tcp://127.0.0.1:4002"));
        QVERIFY(cerrador.cajas.isEmpty());
        QCOMPARE(Contenido(archivo), "[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4002\n");
        QVERIFY(QDir(usuario.path()).isEmpty());
    }

    // In "save anyway?" Enter means "No guardar".
    void enLaPreguntaEnterNoGuarda() {
        QTemporaryDir carpeta;
        FrmPuerto d(kSinPuerto, OrigenPuerto::PorDefecto, {},
                    EleccionPuerto({carpeta.path()}, "caja2"), {});
        d.show();
        int preguntas = 0;
        QTimer enter;
        enter.setInterval(10);
        QObject::connect(&enter, &QTimer::timeout, &d, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (caja == nullptr || !caja->isVisible()) return;
            QCOMPARE(caja->objectName(), QStringLiteral("CajaConfirmar"));
            ++preguntas;
            QTest::keyClick(caja, Qt::Key_Return);
        });
        enter.start();
        Guardar(&d, QStringLiteral("/dev/ttyUSB-cotelor-desenchufado"));
        enter.stop();
        QCOMPARE(preguntas, 1);
        QVERIFY(d.isVisible());
        QVERIFY(!QFile::exists(carpeta.filePath(QLatin1String(kArchivoEleccion))));
    }

    // Closed while Probar or Buscar runs, the dialog closes once the port being
    // checked is done, and no other port is asked.
    void cerrarDuranteUnaPruebaCierraAlTerminar_data() {
        QTest::addColumn<bool>("buscando");
        QTest::newRow("probar") << false;
        QTest::newRow("buscar") << true;
    }
    void cerrarDuranteUnaPruebaCierraAlTerminar() {
        QFETCH(bool, buscando);
        sim::SimuladorEnHilo muda({.escenario = sim::Escenario::Silencio});
        sim::SimuladorEnHilo muda2({.escenario = sim::Escenario::Silencio});
        InfoPuerto primero;
        primero.ruta = QString::fromStdString(muda.Iniciar());
        InfoPuerto segundo;
        segundo.ruta = QString::fromStdString(muda2.Iniciar());
        QVERIFY(!primero.ruta.isEmpty() && !segundo.ruta.isEmpty());
        QTemporaryDir carpeta;
        PlataformaDePrueba plataforma(20.0);
        FrmPuerto d(
            kSinPuerto, OrigenPuerto::PorDefecto, {}, EleccionPuerto({carpeta.path()}, "caja2"),
            [=] {
                return std::vector<InfoPuerto>{primero, segundo};
            },
            Pruebas(plataforma));
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("TxtPuerto"))->setText(primero.ruta);
        bool abiertoAlCerrar = false;
        DuranteLaPrueba cerrar(
            d, [&] { return muda.Tramas() == 1 && !abiertoAlCerrar; },
            [&] {
                QTest::keyClick(&d, Qt::Key_Escape);
                abiertoAlCerrar = d.isVisible();
            });
        d.findChild<QPushButton*>(QLatin1String(buscando ? "CmdBuscar" : "CmdProbar"))->click();
        QVERIFY(abiertoAlCerrar);
        QVERIFY(!d.Probando());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(muda.Tramas(), 1);
        QCOMPARE(muda2.Tramas(), 0);
    }

    // The line the system writes its console to is listed as in use by the
    // system, in the same words as every front end.
    void laConsolaDelSistemaSeVeEnUsoPorElSistema() {
        QTemporaryDir carpeta;
        InfoPuerto consola;
        consola.ruta = "/dev/ttyS0";
        consola.estado = FalloApertura::EnUso;
        consola.poseedor = PoseedorPuerto{0, {}, true};
        auto v = Ventana({carpeta.path()}, {consola});
        FrmPuerto* d = Dialogo(*v);
        auto* lista = d->findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
        QCOMPARE(lista->topLevelItemCount(), 1);
        QCOMPARE(lista->topLevelItem(0)->text(1), TextoEstado(consola));
        QVERIFY(lista->topLevelItem(0)->text(1).startsWith(
            QStringLiteral("en uso por el sistema: es su consola")));
        d->close();
    }
};

QTEST_MAIN(PruebaDialogoPuerto)
#include "tst_dialogo_puerto.moc"
