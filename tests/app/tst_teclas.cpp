// The keys in the window's four entry fields: how each Qt key event reaches the
// field-key handler and back (the bridge), what our handler lets into each
// kind of field, and Enter moving on and running "Ejecutar >".

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "Ayudas.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"

using namespace cotelor;
using namespace cotelor::prueba;

namespace {

// A device name no machine has: the port stays closed and nothing is said.
constexpr const char* kSinPuerto = "/dev/cotelor-ausente";

// Field-key handler that records its calls and fails or replaces on demand.
struct Guion {
    int respuesta = 1;       // what ConsultarTecla answers
    qint16 teclaNueva = -1;  // ConsultarTecla replaces the key with this (-1: no)
    // ProcesarCaracter swaps the character for this when it is 0 or above; 0 blanks it, so the
    // "caracter anulado" row expects an empty field.
    qint16 caracterNuevo = -1;
    // Only the creation function in llamadasAlManejador reads this; ManejadorGrabador keeps it in
    // its copy but never looks at it.
    int fallasAlCrear = 0;  // creations that fail before one succeeds
    // Each of these flags makes its method throw std::runtime_error after the call is recorded and
    // before any swap is done.
    bool fallaConsultar = false;
    bool fallaProcesar = false;
    bool fallaCaracter = false;
};

// Every ManejadorGrabador shares this by reference, so a test can read the calls and creations
// after the window's handler has made them.
struct Registro {
    QStringList llamadas;
    int creados = 0;
};

// Field-key handler that records each call as text, like "Consultar 65", and then does what its
// Guion says.
class ManejadorGrabador : public ManejadorTeclas {
  public:
    // The Guion is copied into guion_ but the Registro is only referenced, so the Registro must
    // outlive the handler.
    ManejadorGrabador(const Guion& guion, Registro& registro)
        : guion_(guion), registro_(registro) {}
    // The key is recorded before it is swapped, so the record shows the key as it came in: 65 for
    // Qt::Key_A.
    int ConsultarTecla(qint16& tecla) override {
        registro_.llamadas << QStringLiteral("Consultar %1").arg(tecla);
        if (guion_.fallaConsultar) throw std::runtime_error("Consultar");
        if (guion_.teclaNueva >= 0) tecla = guion_.teclaNueva;
        return guion_.respuesta;
    }
    // Records the value and its type name; the rows expect "short", so the key comes as a QVariant
    // holding a qint16.
    void ProcesarTecla(const QVariant& tecla) override {
        registro_.llamadas
            << QStringLiteral("Procesar %1 %2").arg(tecla.toInt()).arg(tecla.typeName());
        if (guion_.fallaProcesar) throw std::runtime_error("Procesar");
    }
    // Records the field's objectName and the character code, such as "Caracter TxtFields_2 97" for
    // 'a'; the test looks for the thrown message in the box.
    void ProcesarCaracter(const QLineEdit* caja, qint16& caracter) override {
        registro_.llamadas
            << QStringLiteral("Caracter %1 %2").arg(caja->objectName()).arg(caracter);
        if (guion_.fallaCaracter) throw std::runtime_error("el manejador de teclas falló");
        if (guion_.caracterNuevo >= 0) caracter = guion_.caracterNuevo;
    }

  private:
    Guion guion_;
    Registro& registro_;
};

}  // namespace

// Checks the field keys end to end through FrmCotelor: the handler's calls, the filtering in each
// field, and Enter moving the focus or running a button.
class PruebaTeclas : public QObject {
    Q_OBJECT

  private slots:
    // The three calls of the field-key handler and what each failure does.
    void llamadasAlManejador_data() {
        // Each row gives the handler's script, the calls expected after one Key_A in TxtFields_2,
        // the field's text after it, and the number of boxes.
        QTest::addColumn<Guion>("guion");
        QTest::addColumn<QStringList>("llamadas");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("cajas");
        const QString consultar = QStringLiteral("Consultar 65");
        const QString procesar = QStringLiteral("Procesar 65 short");
        const QString caracter = QStringLiteral("Caracter TxtFields_2 97");
        QTest::newRow("si: ProcesarTecla recibe la tecla")
            << Guion{} << QStringList{consultar, procesar, caracter} << "a" << 0;
        QTest::newRow("no: sin ProcesarTecla")
            << Guion{.respuesta = 0} << QStringList{consultar, caracter} << "a" << 0;
        QTest::newRow("cualquier valor no nulo es si")
            << Guion{.respuesta = 7} << QStringList{consultar, procesar, caracter} << "a" << 0;
        // The swapped key 66 reaches ProcesarTecla, and the field shows "b" with no
        // ProcesarCaracter call recorded.
        QTest::newRow("tecla reemplazada: llega reemplazada")
            << Guion{.teclaNueva = 66}
            << QStringList{consultar, QStringLiteral("Procesar 66 short")} << "b" << 0;
        // The answer is no and the key is blanked, so only the query is recorded and nothing is
        // typed.
        QTest::newRow("tecla anulada: no llega")
            << Guion{.respuesta = 0, .teclaNueva = 0} << QStringList{consultar} << "" << 0;
        // The first creation throws and the key still goes in as a yes; the record starts at
        // Procesar because it was made by the second handler.
        QTest::newRow("falla al crear: cuenta como si y se crea de nuevo")
            << Guion{.fallasAlCrear = 1} << QStringList{procesar, caracter} << "a" << 0;
        QTest::newRow("falla en ConsultarTecla: cuenta como si")
            << Guion{.fallaConsultar = true} << QStringList{consultar, procesar, caracter} << "a"
            << 0;
        QTest::newRow("falla en ProcesarTecla: se pasa por alto")
            << Guion{.fallaProcesar = true} << QStringList{consultar, procesar, caracter} << "a"
            << 0;
        QTest::newRow("caracter anulado: no aparece")
            << Guion{.caracterNuevo = 0} << QStringList{consultar, procesar, caracter} << "" << 0;
        QTest::newRow("caracter reemplazado")
            << Guion{.caracterNuevo = 'x'} << QStringList{consultar, procesar, caracter} << "x"
            << 0;
        // This is the only row where a box is expected; its text must carry the exception's
        // message.
        QTest::newRow("falla en ProcesarCaracter: una caja con el motivo")
            << Guion{.fallaCaracter = true} << QStringList{consultar, procesar, caracter} << "a"
            << 1;
    }

    void llamadasAlManejador() {
        QFETCH(Guion, guion);
        QFETCH(QStringList, llamadas);
        QFETCH(QString, texto);
        QFETCH(int, cajas);
        Registro registro;
        // Counts the creations still left to fail; the lambda lowers it on each throw until one
        // creation succeeds.
        int fallasPendientes = guion.fallasAlCrear;
        auto componentes = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
        // The lambda captures by reference, so guion, registro and fallasPendientes must outlive
        // the window that calls it.
        componentes.crearManejador = [&](QWidget*) -> std::unique_ptr<ManejadorTeclas> {
            if (fallasPendientes > 0) {
                --fallasPendientes;
                throw std::runtime_error("no se pudo crear");
            }
            ++registro.creados;
            return std::make_unique<ManejadorGrabador>(guion, registro);
        };
        FrmCotelor v(std::move(componentes));
        CerradorDeCajas cerrador;
        auto* campo = Control<QLineEdit>(v, "TxtFields_2");
        QTest::keyClick(campo, Qt::Key_A);
        QCOMPARE(registro.llamadas, llamadas);
        QCOMPARE(campo->text(), texto);
        // QTRY_COMPARE keeps checking while events are processed, so a box shown after the key
        // event returns is still counted.
        QTRY_COMPARE(cerrador.cajas.size(), cajas);
        if (cajas > 0)
            QVERIFY(cerrador.cajas.front().texto.contains("el manejador de teclas falló"));

        // One handler serves every field for the rest of the window's life.
        QTest::keyClick(Control<QLineEdit>(v, "TxtFields_0"), Qt::Key_A);
        // Still 1 after a key in a second field: a failed creation is not counted, and a handler
        // that exists is reused.
        QCOMPARE(registro.creados, 1);
    }

    // What our handler lets into each kind of field.
    void manejadorDeTeclas_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("texto");
        QTest::newRow("fecha con barras") << "TxtFields_0"
                                          << "05/03/2021"
                                          << "05/03/2021";
        QTest::newRow("fecha con guiones y puntos") << "TxtFields_1"
                                                    << "2021-03-05"
                                                    << "2021-03-05";
        // Letters and blanks are dropped while digits and separators are kept: "5 mar.x2021"
        // becomes "5.2021".
        QTest::newRow("fecha: letras y blancos fuera") << "TxtFields_0"
                                                       << "5 mar.x2021"
                                                       << "5.2021";
        // The eleventh character is refused, leaving ten.
        QTest::newRow("fecha: diez caracteres como mucho") << "TxtFields_1"
                                                           << "05/03/20210"
                                                           << "05/03/2021";
        QTest::newRow("numero Z: solo digitos") << "TxtFields_2"
                                                << "1a2/3-4"
                                                << "1234";
        QTest::newRow("numero Z: cuatro como mucho") << "TxtFields_3"
                                                     << "12345"
                                                     << "1234";
        // txtsetting starts with "9600,n,8,1"; with no handler on it, the typed x is appended as
        // is.
        QTest::newRow("ajustes: sin manejador") << "txtsetting"
                                                << "x"
                                                << "9600,n,8,1x";
    }

    void manejadorDeTeclas() {
        QFETCH(QString, campo);
        QFETCH(QString, tecleado);
        QFETCH(QString, texto);
        auto v = VentanaSinPuerto();
        auto* caja = v->findChild<QLineEdit*>(campo);
        // Moves the cursor to the end without selecting, so typing adds to any starting text
        // instead of replacing it.
        caja->end(false);
        QTest::keyClicks(caja, tecleado);
        QCOMPARE(caja->text(), texto);
    }

    // The four-digit limit counts what the field holds: after a Backspace, 1234 becomes 123 and
    // takes a 9; a full selection is replaced by the next digit.
    void numeroZ_borrarYReemplazar() {
        auto v = VentanaSinPuerto();
        auto* caja = Control<QLineEdit>(*v, "TxtFields_2");
        QTest::keyClicks(caja, "1234");
        QTest::keyClick(caja, Qt::Key_Backspace);
        QTest::keyClick(caja, Qt::Key_9);
        QCOMPARE(caja->text(), QStringLiteral("1239"));
        caja->selectAll();
        QTest::keyClick(caja, Qt::Key_7);
        QCOMPARE(caja->text(), QStringLiteral("7"));
    }

    void enterPasaAlCampoSiguiente_data() {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hacia");
        // Sends Qt::Key_Enter with KeypadModifier instead of Key_Return.
        QTest::addColumn<bool>("teclado");  // the numeric keypad's Enter
        QTest::newRow("Desde a Hasta") << "TxtFields_0"
                                       << "TxtFields_1" << false;
        QTest::newRow("Hasta al boton") << "TxtFields_1"
                                        << "CmdFecha" << false;
        QTest::newRow("ultimo numero a la forma") << "TxtFields_3"
                                                  << "OptForma_0" << false;
        QTest::newRow("Enter del teclado numerico") << "TxtFields_2"
                                                    << "TxtFields_3" << true;
    }

    void enterPasaAlCampoSiguiente() {
        QFETCH(QString, desde);
        QFETCH(QString, hacia);
        QFETCH(bool, teclado);
        auto v = VentanaSinPuerto();
        Activar(*v);
        auto* campo = v->findChild<QLineEdit*>(desde);
        campo->setFocus();
        QTest::keyClicks(campo, "12");
        if (teclado)
            QTest::keyClick(campo, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(campo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), hacia);
        // Enter changes only the focus and adds nothing to the text.
        QCOMPARE(campo->text(), QStringLiteral("12"));
    }

    // On an X display without a window manager no window is ever active.
    void enterPasaAlCampoSiguienteSinVentanaActiva() {
        auto v = VentanaSinPuerto();
        Activar(*v);
        // Activating a second window takes activation away from v, like an X display with no
        // window manager.
        QWidget otra;
        Activar(otra);
        QVERIFY(!v->isActiveWindow());
        auto* desde = Control<QLineEdit>(*v, "TxtFields_0");
        // The window keeps its own focus widget while inactive, and Enter must move it anyway.
        QCOMPARE(v->focusWidget(), desde);
        QTest::keyClick(desde, Qt::Key_Return);
        QCOMPARE(v->focusWidget(), Control<QLineEdit>(*v, "TxtFields_1"));
    }

    // Date, Enter, date, Enter, Enter: the report is asked for.
    void flujoNaturalConEnter() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Activar(v);
        CerradorDeCajas cerrador;
        // Typing goes to whatever has the focus, so the date field must have it right after
        // activation.
        QTest::keyClicks(QApplication::focusWidget(), "05/03/2021");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "31/03/2021");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>(v, "CmdFecha"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(simulador.Tramas(), 1);
        // Each date goes into the frame as YYMMDD: 05/03/2021 is 210305, followed by a 0x1c byte
        // and 210331.
        QVERIFY(QByteArray::fromStdString(v.Enlace().UltimoEnvio())
                    .contains("210305\x1c"
                              "210331"));
        QVERIFY(cerrador.cajas.isEmpty());
        // After the request the focus stays on the button and does not move on.
        QCOMPARE(QApplication::focusWidget(), Control<QPushButton>(v, "CmdFecha"));
    }

    // Enter on a focused "Ejecutar >" runs it, the numeric keypad's as well
    // as the main one: one frame reaches the printer.
    void enterEnUnBotonLoEjecuta_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<bool>("teclado");  // the numeric keypad's Enter
        // The byte expected at index 2 of the last frame sent, which is different for each button.
        QTest::addColumn<char>("comando");
        QTest::newRow("Por Fechas, Enter") << "CmdFecha" << false << ':';
        QTest::newRow("Por Fechas, Enter del teclado numerico") << "CmdFecha" << true << ':';
        QTest::newRow("Por Numeros, Enter del teclado numerico") << "CmdNumero" << true << ';';
    }

    void enterEnUnBotonLoEjecuta() {
        QFETCH(QString, boton);
        QFETCH(bool, teclado);
        QFETCH(char, comando);
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Activar(v);
        const QStringList textos{"05/03/2021", "31/03/2021", "15", "16"};
        EscribirCampos(v, textos);
        auto* accion = v.findChild<QPushButton*>(boton);
        accion->setFocus();
        CerradorDeCajas cerrador;
        if (teclado)
            QTest::keyClick(accion, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(accion, Qt::Key_Return);
        QCOMPARE(simulador.Tramas(), 1);
        QCOMPARE(v.Enlace().UltimoEnvio().at(2), comando);
        QVERIFY(cerrador.cajas.isEmpty());
    }

    // Keys typed while the printer answers land in no entry field, and the
    // focus is back on the button when the action ends.
    void tecladoDuranteUnIntercambio() {
        // The Ocupado scenario keeps the exchange going for about a second, long enough for the 10
        // ms timer to fire during it.
        sim::SimuladorEnHilo simulador(
            {.escenario = sim::Escenario::Ocupado, .segundosOcupado = 1.0});
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Activar(v);
        const QStringList textos{"01/02/2021", "02/02/2021", "15", "16"};
        EscribirCampos(v, textos);
        auto* numero = Control<QPushButton>(v, "CmdNumero");
        numero->setFocus();
        bool visto = false;
        QTimer sondeo;
        sondeo.setInterval(10);
        // Runs once, after the first frame reaches the simulator: it checks that no entry field
        // has the focus, then types "99" and Enter wherever the focus is.
        QObject::connect(&sondeo, &QTimer::timeout, &v, [&] {
            if (simulador.Tramas() == 0 || visto) return;
            visto = true;
            QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr);
            QTest::keyClicks(QApplication::focusWidget(), "99");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        sondeo.start();
        CerradorDeCajas cerrador;
        QTest::keyClick(numero, Qt::Key_Return);
        // This is checked right after the click, so the timer must have run while the click was
        // being handled, meaning the exchange lets events through while it waits.
        QVERIFY(visto);
        QCOMPARE(simulador.Tramas(), 1);
        // Each field still holds what EscribirCampos put there, so the "99" went into none of
        // them.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(
                Control<QLineEdit>(v, qPrintable(QStringLiteral("TxtFields_%1").arg(i)))->text(),
                textos[i]);
        QCOMPARE(QApplication::focusWidget(), numero);
    }
};

// QTEST_MAIN builds the application and runs each private slot, feeding a test the rows of its
// _data slot.
QTEST_MAIN(PruebaTeclas)
#include "tst_teclas.moc"
