// The window under the offscreen platform: its layout, its field keys, both
// actions against the printer simulator on a pseudo-terminal, and its faults.

#include <QClipboard>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "Ayudas.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/ports/ListaPuertos.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"
#include "support/Falsos.h"

using namespace cotelor;
using namespace cotelor::prueba;

Q_DECLARE_METATYPE(QList<CajaVista>)

namespace {

// A device name no machine has: the port stays closed and nothing is said.
constexpr const char* kSinPuerto = "/dev/cotelor-ausente";

// A port whose write fails with a fault, as a broken serial component would.
class PuertoQueFalla : public PuertoFalso {
  public:
    bool Output(const std::string&) override { throw std::runtime_error("el puerto serie falló"); }
};

QString TextoDe(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return w->property("text").toString();
}

QString Texto(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A rectangle of `control` (all of it by default) in the window's coordinates.
QRect EnVentana(QWidget& ventana, const QWidget* control, QRect r = {}) {
    if (r.isNull()) r = control->rect();
    return r.translated(control->mapTo(&ventana, QPoint(0, 0)));
}

// The style option a widget paints itself with; initStyleOption is
// protected, so it is reached through a member pointer named in a subclass.
template <class W, class O>
O OpcionDeEstilo(const W* w) {
    struct Abierto : W {
        using W::initStyleOption;
    };
    void (W::*iniciar)(O*) const = &Abierto::initStyleOption;
    O opcion;
    (w->*iniciar)(&opcion);
    return opcion;
}

// The room a control's style leaves for its text, and the line its text
// takes there (both in the control's coordinates), as the control paints it.
struct TextoPintado {
    QRect espacio;
    QRect linea;
};

TextoPintado TextoPintadoDe(const QWidget* w) {
    const QFontMetrics fm(w->font());
    const auto linea = [&fm](const QRect& espacio, int alineacion, const QString& texto) {
        return TextoPintado{espacio, fm.boundingRect(espacio, alineacion, texto)};
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const int m = l->margin();
        return linea(l->contentsRect().adjusted(m, m, -m, -m), int(l->alignment()), l->text());
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        const auto opcion = OpcionDeEstilo<QPushButton, QStyleOptionButton>(b);
        return linea(b->style()->subElementRect(QStyle::SE_PushButtonContents, &opcion, b),
                     Qt::AlignCenter | Qt::TextShowMnemonic, b->text());
    }
    if (auto* r = qobject_cast<const QRadioButton*>(w)) {
        const auto opcion = OpcionDeEstilo<QRadioButton, QStyleOptionButton>(r);
        return linea(r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opcion, r),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, r->text());
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        // The style sizes the title's box from the text: the box must lie in
        // the frame and hold the text's line.
        const auto opcion = OpcionDeEstilo<QGroupBox, QStyleOptionGroupBox>(g);
        const QRect titulo =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opcion, QStyle::SC_GroupBoxLabel, g);
        const QRect texto = fm.boundingRect(
            titulo, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, g->title());
        return {g->rect(), titulo.united(texto)};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        const auto opcion = OpcionDeEstilo<QLineEdit, QStyleOptionFrame>(e);
        // Inside its frame a line edit keeps two pixels on each side and one
        // above and below, besides its text margins.
        const QMargins margenes = e->textMargins();
        const QRect espacio = e->style()
                                  ->subElementRect(QStyle::SE_LineEditContents, &opcion, e)
                                  .adjusted(margenes.left() + 2, margenes.top() + 1,
                                            -margenes.right() - 2, -margenes.bottom() - 1);
        return linea(espacio, Qt::AlignLeft | Qt::AlignVCenter, e->text());
    }
    return {};
}

// The ink of a label's one line of text: its glyphs' bounds, set on the
// baseline where the label's alignment puts the line.
QRect TintaDe(const QLabel* l) {
    const QFontMetrics fm(l->font());
    const QRect linea = TextoPintadoDe(l).linea;
    return fm.tightBoundingRect(l->text()).translated(linea.left(), linea.top() + fm.ascent());
}

// Answers the INI question with one skin number.
class LectorDeSkin : public LectorIni {
  public:
    explicit LectorDeSkin(int numero) : LectorIni(QStringList()), numero_(numero) {}
    std::string LeerIni(const std::string&, const std::string&, const std::string&,
                        const QVariant&) override {
        return std::to_string(numero_);
    }

  private:
    int numero_;
};

// Each look the window can take: no Styles folder (the platform's own), and
// each row of the skin table.
void ColumnaSkin() {
    QTest::addColumn<int>("skin");
}
const std::pair<const char*, int> kSkins[] = {{"sin skin", 0}, {"Vista", 1},  {"Luna", 2},
                                              {"Royale", 3},   {"iTunes", 4}, {"Office 2007", 5}};

// The window shown as a user sees it in skin `skin` (0: without skins).
std::unique_ptr<FrmCotelor> VentanaConSkin(int skin) {
    static QTemporaryDir sinSkins;
    qApp->setStyleSheet(QString());
    auto c = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
    if (skin == 0)
        c.carpetaPrograma = sinSkins.path();
    else
        c.crearLector = [skin] { return std::make_unique<LectorDeSkin>(skin); };
    auto v = std::make_unique<FrmCotelor>(std::move(c));
    v->show();
    return v;
}

}  // namespace

class PruebaVentana : public QObject {
    Q_OBJECT

  private slots:
    void ventana() {
        auto v = VentanaSinPuerto();
        QCOMPARE(v->objectName(), QStringLiteral("FrmCotelor"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Coteloria de Cierres Z"));
        QCOMPARE(v->size(), QSize(370, 282));
        QCOMPARE(v->minimumSize(), v->maximumSize());
        v->show();
        v->resize(500, 400);
        QCOMPARE(v->size(), QSize(370, 282));
        QVERIFY(!(v->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(v->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!v->windowIcon().isNull());
        QCOMPARE(v->font().pointSizeF(), 8.25);
        if (QFile::exists("/usr/share/wine/fonts/ms_sans_serif.ttf"))
            QCOMPARE(v->font().family(), QStringLiteral("MS Sans Serif"));
        if (!QFontDatabase::hasFamily(QStringLiteral("Arial")) &&
            QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
            QCOMPARE(Control<QLabel>(*v, "Label1_0")->font().family(),
                     QStringLiteral("Liberation Sans"));
        QVERIFY(&v->Enlace().Puerto() == &v->prf_port());
    }

    // What each control says, and where it sits.
    void textos_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("contenedor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("visible");
        const auto fila = [](const char* n, const char* c, const char* t, bool vis = true) {
            QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(c)
                             << QString::fromLatin1(t) << vis;
        };
        fila("Frame1_0", "FrmCotelor", "Por Fechas");
        fila("Label2_0", "Frame1_0", "Desde");
        fila("TxtFields_0", "Frame1_0", "");
        fila("Label2_1", "Frame1_0", "Hasta");
        fila("TxtFields_1", "Frame1_0", "");
        fila("CmdFecha", "Frame1_0", "Ejecutar >");
        fila("Frame1_1", "FrmCotelor", "Por Numeros");
        fila("Label2_3", "Frame1_1", "Desde");
        fila("TxtFields_2", "Frame1_1", "");
        fila("Label2_2", "Frame1_1", "Hasta");
        fila("TxtFields_3", "Frame1_1", "");
        fila("CmdNumero", "Frame1_1", "Ejecutar >");
        fila("OptForma_0", "FrmCotelor", "&Detallado");
        fila("OptForma_1", "FrmCotelor", "&Resumido");
        fila("Label3", "FrmCotelor", "COM: 1", false);
        fila("txtsetting", "FrmCotelor", "9600,n,8,1");
        fila("Label1_0", "FrmCotelor", "Tarvelo");
        fila("Label1_2", "FrmCotelor", "by:");
        fila("Label1_12", "FrmCotelor", "Argentina S.A.");
        fila("Label1_1", "FrmCotelor", "Para Controladores");
        fila("Label1_11", "FrmCotelor", "ZUVEK");
        fila("Label1_3", "FrmCotelor", "www.zuvek.example");
    }
    void textos() {
        QFETCH(QString, nombre);
        QFETCH(QString, contenedor);
        QFETCH(QString, texto);
        QFETCH(bool, visible);
        auto v = VentanaSinPuerto();
        v->show();
        auto* control = v->findChild<QWidget*>(nombre);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), contenedor);
        QCOMPARE(TextoDe(control), texto);
        QCOMPARE(control->isVisible(), visible);
    }

    // Every text is whole on the screen: its line lies inside the room the
    // control's style leaves for it, measured with the control's own font.
    // The entry fields are measured with the longest text they take.
    void textosCaben_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("texto");  // empty: the control's own
        ColumnaSkin();
        const auto filas = [](const char* nombre, const char* texto, const char* fila) {
            for (const auto& [skin, numero] : kSkins)
                QTest::addRow("%s, %s", fila, skin)
                    << QString::fromLatin1(nombre) << QString::fromLatin1(texto) << numero;
        };
        for (const char* n :
             {"Frame1_0", "Frame1_1", "Label2_0", "Label2_1", "Label2_2", "Label2_3", "CmdFecha",
              "CmdNumero", "OptForma_0", "OptForma_1", "Label3", "txtsetting", "Label1_0",
              "Label1_1", "Label1_2", "Label1_3", "Label1_11", "Label1_12"})
            filas(n, "", n);
        filas("TxtFields_0", "30/08/2028", "TxtFields_0 con una fecha");
        filas("TxtFields_1", "30/08/2028", "TxtFields_1 con una fecha");
        filas("TxtFields_2", "8888", "TxtFields_2 con cuatro cifras");
        filas("TxtFields_3", "8888", "TxtFields_3 con cuatro cifras");
    }
    void textosCaben() {
        QFETCH(QString, nombre);
        QFETCH(QString, texto);
        QFETCH(int, skin);
        auto v = VentanaConSkin(skin);
        auto* control = v->findChild<QWidget*>(nombre);
        QVERIFY(control != nullptr);
        if (auto* campo = qobject_cast<QLineEdit*>(control); campo && !texto.isEmpty())
            campo->setText(texto);
        const TextoPintado t = TextoPintadoDe(control);
        QVERIFY2(!t.linea.isEmpty(), "sin texto");
        QVERIFY2(t.espacio.contains(t.linea),
                 qPrintable(QStringLiteral("\"%1\" ocupa %2 y tiene %3")
                                .arg(TextoDe(control), Texto(t.linea), Texto(t.espacio))));
    }

    // No control hides another: fields, buttons, option buttons, the settings
    // box and the frames meet only when one holds the other, nothing sits on a
    // frame's title, and none of them covers the text of a label.
    void nadaTapaOtroControl_data() {
        ColumnaSkin();
        for (const auto& [skin, numero] : kSkins) QTest::newRow(skin) << numero;
    }
    void nadaTapaOtroControl() {
        QFETCH(int, skin);
        auto v = VentanaConSkin(skin);
        QList<QWidget*> controles;
        for (const char* n :
             {"Frame1_0", "Frame1_1", "TxtFields_0", "TxtFields_1", "TxtFields_2", "TxtFields_3",
              "CmdFecha", "CmdNumero", "OptForma_0", "OptForma_1", "txtsetting"})
            controles << Control<QWidget>(*v, n);
        for (qsizetype i = 0; i < controles.size(); ++i) {
            QWidget* a = controles[i];
            for (qsizetype j = i + 1; j < controles.size(); ++j) {
                QWidget* b = controles[j];
                if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
                QVERIFY2(!EnVentana(*v, a).intersects(EnVentana(*v, b)),
                         qPrintable(a->objectName() + " tapa " + b->objectName()));
            }
        }
        for (auto* marco : v->findChildren<QGroupBox*>()) {
            const QRect titulo = EnVentana(*v, marco, TextoPintadoDe(marco).linea);
            for (auto* hijo : marco->findChildren<QWidget*>())
                QVERIFY2(
                    !EnVentana(*v, hijo).intersects(titulo),
                    qPrintable(hijo->objectName() + " tapa el título de " + marco->objectName()));
        }
        for (auto* etiqueta : v->findChildren<QLabel*>()) {
            if (!etiqueta->isVisible()) continue;
            const QRect texto = EnVentana(*v, etiqueta, TextoPintadoDe(etiqueta).linea);
            for (QWidget* c : controles) {
                if (c->isAncestorOf(etiqueta)) continue;
                QVERIFY2(
                    !EnVentana(*v, c).intersects(texto),
                    qPrintable(c->objectName() + " tapa el texto de " + etiqueta->objectName()));
            }
        }
    }

    // The banner's labels overlap by design; their letters must not. Each
    // text's ink, from its font's metrics and its label's alignment, stays
    // clear of every other.
    void bannerSinTextosSuperpuestos() {
        auto v = VentanaSinPuerto();
        v->show();
        QList<QLabel*> banner;
        for (const char* n :
             {"Label1_0", "Label1_1", "Label1_2", "Label1_3", "Label1_11", "Label1_12"})
            banner << Control<QLabel>(*v, n);
        for (qsizetype i = 0; i < banner.size(); ++i) {
            const QRect a = EnVentana(*v, banner[i], TintaDe(banner[i]));
            for (qsizetype j = i + 1; j < banner.size(); ++j) {
                const QRect b = EnVentana(*v, banner[j], TintaDe(banner[j]));
                QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("\"%1\" %2 y \"%3\" %4")
                                                          .arg(banner[i]->text(), Texto(a),
                                                               banner[j]->text(), Texto(b))));
            }
        }
    }

    // Nothing is cut by the window's edge or by its frame.
    void todoDentroDeLaVentana() {
        auto v = VentanaSinPuerto();
        v->show();
        const auto controles = v->findChildren<QWidget*>();
        QVERIFY(controles.size() >= 22);
        for (QWidget* c : controles) {
            QVERIFY2(v->rect().contains(EnVentana(*v, c)), qPrintable(c->objectName()));
            QVERIFY2(c->parentWidget()->rect().contains(c->geometry()),
                     qPrintable(c->objectName()));
        }
    }

    void estadoInicial() {
        auto v = VentanaSinPuerto();
        QVERIFY(Control<QRadioButton>(*v, "OptForma_0")->isChecked());
        QVERIFY(!Control<QRadioButton>(*v, "OptForma_1")->isChecked());
        for (const char* fecha : {"TxtFields_0", "TxtFields_1"}) {
            auto* campo = Control<QLineEdit>(*v, fecha);
            QCOMPARE(campo->maxLength(), 10);
            QCOMPARE(campo->property(kPropiedadMarca).toString(), QStringLiteral("FECHA"));
        }
        QVERIFY(!Control<QLineEdit>(*v, "TxtFields_2")->property(kPropiedadMarca).isValid());
        QVERIFY(Control<QLabel>(*v, "Label3")->font().bold());
    }

    void banner_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<double>("puntos");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("alineacion");
        const QColor rojo(192, 0, 0), azul(0, 0, 192);
        QTest::newRow("0") << "Label1_0" << 18.0 << rojo << int(Qt::AlignHCenter);
        QTest::newRow("1") << "Label1_1" << 9.75 << azul << int(Qt::AlignHCenter);
        QTest::newRow("2") << "Label1_2" << 9.75 << azul << int(Qt::AlignLeft);
        QTest::newRow("3") << "Label1_3" << 9.75 << rojo << int(Qt::AlignHCenter);
        QTest::newRow("11") << "Label1_11" << 18.0 << azul << int(Qt::AlignHCenter);
        QTest::newRow("12") << "Label1_12" << 9.75 << azul << int(Qt::AlignHCenter);
    }
    void banner() {
        QFETCH(QString, nombre);
        QFETCH(double, puntos);
        QFETCH(QColor, color);
        QFETCH(int, alineacion);
        auto v = VentanaSinPuerto();
        auto* etiqueta = v->findChild<QLabel*>(nombre);
        QVERIFY(etiqueta != nullptr);
        QVERIFY(etiqueta->font().bold());
        QCOMPARE(etiqueta->font().pointSizeF(), puntos);
        QCOMPARE(etiqueta->palette().color(QPalette::WindowText), color);
        QCOMPARE(int(etiqueta->alignment() & Qt::AlignHorizontal_Mask), alineacion);
        QCOMPARE(etiqueta->focusPolicy(), Qt::NoFocus);
    }

    void ordenDeTabulacion() {
        auto v = VentanaSinPuerto();
        Activar(*v);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TxtFields_0"));
        QStringList recorrido;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            recorrido << QApplication::focusWidget()->objectName();
        }
        const QStringList esperado{"TxtFields_1", "CmdFecha",   "CmdNumero",  "TxtFields_2",
                                   "TxtFields_3", "OptForma_0", "txtsetting", "TxtFields_0"};
        QCOMPARE(recorrido, esperado);
    }

    void teclasDeAcceso() {
        auto v = VentanaSinPuerto();
        Activar(*v);
        QTest::keyClick(v->windowHandle(), Qt::Key_R, Qt::AltModifier);
        // An access key clicks its button as if by hand, released a moment later.
        QTRY_VERIFY(Control<QRadioButton>(*v, "OptForma_1")->isChecked());
        QTest::keyClick(v->windowHandle(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(Control<QRadioButton>(*v, "OptForma_0")->isChecked());
    }

    // Both actions against a simulated printer on a pseudo-terminal.
    void acciones_data() {
        QTest::addColumn<int>("escenario");
        QTest::addColumn<QString>("estadoImpresora");
        QTest::addColumn<QString>("estadoFiscal");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<bool>("resumido");
        QTest::addColumn<QByteArray>("datosEnviados");
        QTest::addColumn<QList<CajaVista>>("ultimasCajas");
        const QList<CajaVista> ninguna;
        const auto fallo = [](const QString& impresora, const QString& fiscal) {
            // The window shows the CR between the two words as a line break.
            return QList<CajaVista>{
                {QString::fromLatin1(kTituloImpresoraFiscal),
                 QString::fromLatin1(kMsgComandoIncorrecto), QMessageBox::Critical},
                {QString::fromLatin1(kTituloEstado),
                 QString::fromLatin1(kEtiquetaEstadoImpresora) + impresora + "\n" +
                     QString::fromLatin1(kEtiquetaEstadoFiscal) + fiscal,
                 QMessageBox::Information},
            };
        };
        const int normal = int(sim::Escenario::Normal);
        QTest::newRow("fechas aceptadas, detallado")
            << normal << "0600"
            << "0600"
            << "CmdFecha" << QStringList{"05/03/2021", "31/12/2021", "", ""} << false
            << QByteArray(
                   ":\x1c"
                   "210305\x1c"
                   "211231\x1c"
                   "D")
            << ninguna;
        QTest::newRow("fechas con anio de dos cifras y 2005")
            << normal << "0600"
            << "0600"
            << "CmdFecha" << QStringList{"1/2/05", "2005-02-01", "", ""} << true
            << QByteArray(
                   ":\x1c"
                   "050201\x1c"
                   "050201\x1c"
                   "T")
            << ninguna;
        QTest::newRow("numeros tal como se escribieron, resumido")
            << normal << "0600"
            << "0600"
            << "CmdNumero" << QStringList{"", "", "0015", "3"} << true
            << QByteArray(
                   ";\x1c"
                   "0015\x1c"
                   "3\x1c"
                   "T")
            << ninguna;
        // One byte per character: Latin-1, cut by characters.
        QTest::newRow("numeros en Latin-1, cortados por caracteres")
            << normal << "0600"
            << "0600"
            << "CmdNumero" << QStringList{"", "", "1\u00f1", "\u00f1\u00f1\u00f1\u00f1"} << false
            << QByteArray(
                   ";\x1c"
                   "1\xf1\x1c"
                   "\xf1\xf1\xf1\xf1\x1c"
                   "D")
            << ninguna;
        QTest::newRow("letras y vacios van como se escribieron")
            << normal << "0600"
            << "0600"
            << "CmdNumero" << QStringList{"", "", "", "abc"} << false
            << QByteArray(
                   ";\x1c"
                   "\x1c"
                   "abc\x1c"
                   "D")
            << ninguna;
        QTest::newRow("desde mayor que hasta: se envia igual")
            << normal << "0600"
            << "0600"
            << "CmdNumero" << QStringList{"", "", "9", "1"} << false
            << QByteArray(
                   ";\x1c"
                   "9\x1c"
                   "1\x1c"
                   "D")
            << ninguna;
        QTest::newRow("error fiscal: las dos cajas con los estados")
            << normal << "0000"
            << "8000"
            << "CmdNumero" << QStringList{"", "", "1", "2"} << false
            << QByteArray(
                   ";\x1c"
                   "1\x1c"
                   "2\x1c"
                   "D")
            << fallo("0000", "8000");
        QTest::newRow("NAK: las dos cajas con estados vacios")
            << int(sim::Escenario::Nak) << "0600"
            << "0600"
            << "CmdFecha" << QStringList{"01/02/2021", "28/02/2021", "", ""} << false
            << QByteArray(
                   ":\x1c"
                   "210201\x1c"
                   "210228\x1c"
                   "D")
            << fallo("", "");
    }
    void acciones() {
        QFETCH(int, escenario);
        QFETCH(QString, estadoImpresora);
        QFETCH(QString, estadoFiscal);
        QFETCH(QString, boton);
        QFETCH(QStringList, campos);
        QFETCH(bool, resumido);
        QFETCH(QByteArray, datosEnviados);
        QFETCH(QList<CajaVista>, ultimasCajas);

        sim::SimuladorEnHilo simulador({.estadoImpresora = estadoImpresora.toStdString(),
                                        .estadoFiscal = estadoFiscal.toStdString(),
                                        .escenario = sim::Escenario(escenario)});
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY2(!dispositivo.empty(), simulador.Error().c_str());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        EscribirCampos(v, campos);
        if (resumido) Control<QRadioButton>(v, "OptForma_1")->setChecked(true);
        v.setCursor(Qt::WaitCursor);

        CerradorDeCajas cerrador;
        v.findChild<QPushButton*>(boton)->click();

        QCOMPARE(simulador.Tramas(), 1);
        // Frame: STX, sequence, then command byte and fields up to ETX.
        const QByteArray trama = QByteArray::fromStdString(v.Enlace().UltimoEnvio());
        QCOMPARE(trama.mid(2, trama.indexOf('\x03') - 2), datosEnviados);
        QVERIFY(cerrador.cajas.size() >= ultimasCajas.size());
        QCOMPARE(cerrador.cajas.mid(cerrador.cajas.size() - ultimasCajas.size()), ultimasCajas);
        if (ultimasCajas.isEmpty()) QVERIFY(cerrador.cajas.isEmpty());
        QCOMPARE(v.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(v.findChild<QPushButton*>(boton)->isEnabled());
    }

    // A field the printer would not get as typed stops the action: one box
    // naming the field, nothing sent, and the field gets the focus, selected.
    void campoInvalidoNoEnviaNada_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        // The tests run under C.UTF-8: day first.
        const QString forma =
            QStringLiteral(" Escriba la fecha como dd/mm/aaaa (por ejemplo 31/12/2024).");
        QTest::newRow("Desde vacio")
            << "CmdFecha" << QStringList{"", "31/12/2021", "", ""} << "TxtFields_0"
            << "El campo \"Desde\" de \"Por Fechas\" está vacío." + forma;
        QTest::newRow("Hasta en blanco")
            << "CmdFecha" << QStringList{"01/12/2021", "  ", "", ""} << "TxtFields_1"
            << "El campo \"Hasta\" de \"Por Fechas\" está vacío." + forma;
        QTest::newRow("Desde sin sentido")
            << "CmdFecha" << QStringList{"31/02/2021", "31/12/2021", "", ""} << "TxtFields_0"
            << "El campo \"Desde\" de \"Por Fechas\" no tiene una fecha válida (\"31/02/2021\")." +
                   forma;
        QTest::newRow("Hasta sin sentido")
            << "CmdFecha" << QStringList{"01/12/2021", "12..", "", ""} << "TxtFields_1"
            << "El campo \"Hasta\" de \"Por Fechas\" no tiene una fecha válida (\"12..\")." + forma;
        // The printer keeps two digits of the year: 2201 would print 2001.
        QTest::newRow("anio fuera de 2000 a 2099")
            << "CmdFecha" << QStringList{"01/03/2201", "31/03/2201", "", ""} << "TxtFields_0"
            << "El campo \"Desde\" de \"Por Fechas\" tiene un año fuera de 2000 a 2099 "
               "(\"01/03/2201\"): la impresora guarda sólo dos cifras del año y lo leería como "
               "otro.";
        // Pasted, a fifth digit gets past the keys; cut, it would ask for
        // another range.
        QTest::newRow("numero Z de cinco cifras")
            << "CmdNumero" << QStringList{"", "", "1", "12345"} << "TxtFields_3"
            << "El campo \"Hasta\" de \"Por Numeros\" tiene más de 4 caracteres (\"12345\"): "
               "la impresora toma sólo 4.";
        // Pasted text bypasses the key filter; a character Latin-1 cannot hold
        // would not reach the printer as typed.
        QTest::newRow("numero con un caracter fuera de Latin-1")
            << "CmdNumero" << QStringList{"", "", "1\u20ac", "2"} << "TxtFields_2"
            << "El campo \"Desde\" de \"Por Numeros\" tiene caracteres que la impresora no "
               "puede recibir (\"1\u20ac\").";
    }
    void campoInvalidoNoEnviaNada() {
        QFETCH(QString, boton);
        QFETCH(QStringList, campos);
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Activar(v);
        EscribirCampos(v, campos);
        auto* accion = v.findChild<QPushButton*>(boton);
        accion->setFocus();
        CerradorDeCajas cerrador;
        accion->click();
        QCOMPARE(cerrador.cajas.size(), 1);
        QCOMPARE(cerrador.cajas[0].texto,
                 texto + QStringLiteral("\nNo se envió ningún comando a la impresora."));
        QCOMPARE(cerrador.cajas[0].titulo, QString::fromLatin1(kTituloAplicacion));
        QCOMPARE(simulador.Tramas(), 0);
        QVERIFY(v.Enlace().UltimoEnvio().empty());
        auto* revisar = Control<QLineEdit>(v, qPrintable(campo));
        QCOMPARE(v.focusWidget(), revisar);
        QCOMPARE(revisar->selectedText(), revisar->text());
    }

    // Five digits pasted into a Z field get past the keys that stop a typed
    // fifth digit; the request is refused, not cut to four.
    void pegarUnNumeroZDeCincoCifras() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Activar(v);
        auto* hasta = Control<QLineEdit>(v, "TxtFields_3");
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        hasta->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("12345"));
        hasta->paste();  // as the field's own menu, or Ctrl+V, does
        QCOMPARE(hasta->text(), QStringLiteral("12345"));
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        QCOMPARE(cerrador.cajas.size(), 1);
        QVERIFY(
            cerrador.cajas[0].texto.contains(QStringLiteral("más de 4 caracteres (\"12345\")")));
        QCOMPARE(simulador.Tramas(), 0);
        QCOMPARE(v.focusWidget(), hasta);
    }

    // While the printer is busy the window keeps handling clicks; none of
    // them may start a second exchange.
    void segundoClicNoEnviaOtraTrama() {
        sim::SimuladorEnHilo simulador(
            {.escenario = sim::Escenario::Ocupado, .segundosOcupado = 1.0});
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        Control<QLineEdit>(v, "TxtFields_0")->setText("01/02/2021");
        Control<QLineEdit>(v, "TxtFields_1")->setText("02/02/2021");
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        auto* fecha = Control<QPushButton>(v, "CmdFecha");
        auto* numero = Control<QPushButton>(v, "CmdNumero");
        bool visto = false;
        // Once the frame is out, the printer keeps the exchange busy for a second.
        QTimer sondeo;
        sondeo.setInterval(10);
        QObject::connect(&sondeo, &QTimer::timeout, &v, [&] {
            if (simulador.Tramas() == 0 || visto) return;
            visto = true;
            QVERIFY(v.Ocupada());
            QVERIFY(!fecha->isEnabled());
            QVERIFY(!numero->isEnabled());
            QTest::mouseClick(fecha, Qt::LeftButton);
            numero->click();
            v.CmdFecha_Click();
            v.CmdNumero_Click();
        });
        sondeo.start();
        CerradorDeCajas cerrador;
        numero->click();
        QVERIFY(visto);
        QCOMPARE(simulador.Tramas(), 1);
        QVERIFY(cerrador.cajas.isEmpty());
        QVERIFY(fecha->isEnabled());
        QVERIFY(numero->isEnabled());
        QVERIFY(!v.Ocupada());
    }

    // A fault below an action ends it: one box with the reason, and the
    // window goes on.
    void fallaEnUnaAccion() {
        auto puerto = std::make_unique<PuertoQueFalla>();
        FrmCotelor v(Componentes(std::move(puerto)));
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        QCOMPARE(cerrador.cajas.size(), 1);
        QCOMPARE(cerrador.cajas[0].titulo, QString::fromLatin1(kTituloAplicacion));
        QCOMPARE(cerrador.cajas[0].icono, QMessageBox::Critical);
        QVERIFY(cerrador.cajas[0].texto.contains("el puerto serie falló"));
        QVERIFY(Control<QPushButton>(v, "CmdNumero")->isEnabled());
        QVERIFY(!v.Ocupada());
    }

    // A double click is one request, even when the first exchange is over
    // before the second click arrives; a click after the platform's
    // double-click interval is a request of its own.
    void dobleClicEsUnSoloPedido() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        auto ahora = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        ComponentesVentana c = Componentes(std::make_unique<PuertoQt>(dispositivo));
        c.reloj = [&ahora] { return ahora; };
        FrmCotelor v(std::move(c));
        Activar(v);
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        auto* boton = Control<QPushButton>(v, "CmdNumero");
        CerradorDeCajas cerrador;
        // Two presses and releases in a row, as the system delivers a double
        // click; the first request is over before the second press.
        QTest::mouseClick(boton, Qt::LeftButton);
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(simulador.Tramas(), 1);
        ahora += std::chrono::milliseconds(QApplication::doubleClickInterval() - 1);
        boton->click();
        QCOMPARE(simulador.Tramas(), 1);
        ahora += std::chrono::milliseconds(QApplication::doubleClickInterval());
        boton->click();
        QCOMPARE(simulador.Tramas(), 2);
        QVERIFY(cerrador.cajas.isEmpty());
    }

    // Started where there is no display (a remote shell), the program says
    // the window needs one and ends, and the printer gets nothing.
    void sinPantallaNoEnviaNada() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        QProcess programa;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            entorno.remove(QString::fromLatin1(v));
        programa.setProcessEnvironment(entorno);
        programa.start(QStringLiteral(COTELOR_PROGRAMA),
                       {QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
        QVERIFY(programa.waitForFinished(30000));
        const QString errores = QString::fromUtf8(programa.readAllStandardError());
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programa.exitCode(), 69);
        QVERIFY2(errores.contains(QStringLiteral("la ventana necesita una pantalla")),
                 qPrintable(errores));
        QVERIFY2(errores.contains(QStringLiteral("no se envió nada")), qPrintable(errores));
        QCOMPARE(simulador.Tramas(), 0);
        QCOMPARE(ExaminarPuerto(*LeerDireccion(dispositivo)).estado, FalloApertura::Ninguno);
    }

    // The real program end: closing the window in the middle of an exchange
    // ends the process at once and leaves the port free.
    void cerrarDuranteUnIntercambio_data() {
        QTest::addColumn<bool>("porSenal");
        QTest::newRow("cerrando la ventana") << false;
        QTest::newRow("con SIGTERM") << true;
    }
    void cerrarDuranteUnIntercambio() {
        QFETCH(bool, porSenal);
        sim::SimuladorEnHilo simulador({.escenario = sim::Escenario::Silencio});
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        QProcess ayudante;
        ayudante.setProgram(QStringLiteral(COTELOR_AYUDANTE_CIERRE));
        ayudante.setArguments({QString::fromStdString(dispositivo)});
        if (porSenal) ayudante.setArguments(ayudante.arguments() << QStringLiteral("senal"));
        ayudante.setProcessChannelMode(QProcess::MergedChannels);
        ayudante.start();
        QVERIFY(ayudante.waitForStarted());
        QByteArray salida;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (salida += ayudante.readAll()).contains(porSenal ? "esperando" : "cerrando"),
            salida.constData(), 5000);
        if (porSenal) {
            QCOMPARE(ExaminarPuerto(*LeerDireccion(dispositivo)).estado, FalloApertura::EnUso);
            ayudante.terminate();
        }
        QElapsedTimer reloj;
        reloj.start();
        // Already gone, or gone within the second.
        QVERIFY(ayudante.state() == QProcess::NotRunning || ayudante.waitForFinished(1000));
        QVERIFY(reloj.elapsed() < 1000);
        // Ended by the signal it was sent, or on its own.
        QCOMPARE(ayudante.exitStatus(), porSenal ? QProcess::CrashExit : QProcess::NormalExit);
        if (!porSenal) QCOMPARE(ayudante.exitCode(), 0);
        QCOMPARE(simulador.Tramas(), 1);
        // No lock file, flock or exclusive open is left behind.
        QCOMPARE(ExaminarPuerto(*LeerDireccion(dispositivo)).estado, FalloApertura::Ninguno);
        PuertoQt otro(dispositivo);
        QVERIFY(otro.SetPortOpen(true).abierto);
    }
};

QTEST_MAIN(PruebaVentana)
#include "tst_ventana.moc"
