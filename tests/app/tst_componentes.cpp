// The skin step with its table and number reading, and the skin component with
// our style sheets.

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <stdexcept>

#include "Ayudas.h"
#include "app/TablaSkins.h"
#include "platform/serial/PuertoQt.h"

using namespace cotelor;
using namespace cotelor::prueba;

namespace {

// Stands in for the machine's identity with a fixed text, so the INI section the window asks for
// is known: "caja2" leads to "CAJA2Styles" and "Caja-Uno.local" to "CAJA-UNO.LOCALStyles", as the
// rows of cargarSkin expect.
class IdentidadFija : public ProveedorIdentidad {
  public:
    explicit IdentidadFija(std::string identidad) : identidad_(std::move(identidad)) {}
    std::string Identidad() override { return identidad_; }

  private:
    std::string identidad_;
};

// An INI file "cn000pr.ini" holding `respuesta` under one entry and the key
// "Styles"; any other question gets the default it brings. A null text is a
// file without the entry.
class LectorFijo : public LectorIni {
  public:
    LectorFijo(QString respuesta, std::string entrada)
        : LectorIni(QStringList()),
          respuesta_(std::move(respuesta)),
          entrada_(std::move(entrada)) {}
    std::string LeerIni(const std::string& archivo, const std::string& seccion,
                        const std::string& clave, const QVariant& defecto) override {
        // The answer is given only when file, section and key all match; anything else gets the
        // caller's default as text. A null `respuesta` also takes the default, which is how the
        // "sin entrada" row gets skin 1, while "" is not null and comes back as an empty answer,
        // giving Office 2007.
        if (respuesta_.isNull() || archivo != "cn000pr.ini" || seccion != entrada_ ||
            clave != "Styles")
            return defecto.toString().toStdString();
        return respuesta_.toStdString();
    }

  private:
    QString respuesta_;
    std::string entrada_;
};

// Keeps what a skin component is left with: the skins loaded and the option
// flags last written.
class SkinGrabador : public SkinFramework {
  public:
    // Holds references to the test's list and optional, so these must outlive it; cargarSkin
    // declares them before the window that ends up owning this object.
    SkinGrabador(qint32 opciones, QStringList& cargas, std::optional<qint32>& escritas)
        : opciones_(opciones), cargas_(cargas), escritas_(escritas) {}
    // Only kCargar calls are kept, each as its arguments joined by '|'. For example,
    // "/opt/cotelor/Styles/iTunes" with "Normalitunes.ini" gives
    // "/opt/cotelor/Styles/iTunes|Normalitunes.ini", and an empty second argument leaves a
    // trailing '|'.
    void Invocar(int id, const std::vector<QVariant>& args) override {
        if (id != kCargar) return;
        QStringList texto;
        for (const QVariant& a : args) texto << a.toString();
        cargas_ << texto.join(QLatin1Char('|'));
    }
    // Every property read returns the current options, whatever the id.
    qint32 LeerPropiedad(int) const override { return opciones_; }
    void EscribirPropiedad(int id, qint32 valor) override {
        // A write updates both the recorded value and what later reads return. If the window never
        // writes, `escritas_` stays empty and the comparison with a number fails.
        if (id == kOpciones) escritas_ = opciones_ = valor;
    }

  private:
    qint32 opciones_;
    QStringList& cargas_;
    std::optional<qint32>& escritas_;
};

// Parent folders are made first. A failed QVERIFY returns only from this helper, with the failure
// recorded.
void Escribir(const QString& ruta, const QByteArray& contenido) {
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// Returns an empty string when the file cannot be opened; skinsInstaladas rejects that before
// comparing.
QString Leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll());
}

// A device path expected to exist on no machine.
constexpr const char* kSinPuerto = "/dev/cotelor-ausente";

}  // namespace

class PruebaComponentes : public QObject {
    Q_OBJECT

  private slots:
    // Loading a skin with the lowest option bit sets the application's sheet, so it is cleared
    // after each test and row to keep it from reaching the next one.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // The skin each answer of the INI file gives, with its second load
    // argument, and the option flags it leaves (the lowest bit set).
    void cargarSkin_data() {
        QTest::addColumn<QString>("identidad");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<int>("opcionesLeidas");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("segundo");
        QTest::addColumn<int>("opcionesEscritas");
        const QString vista = "/Styles/Vista.cjstyles", luna = "/Styles/WinXP.Luna.cjstyles",
                      royale = "/Styles/WinXP.Royale.cjstyles", itunes = "/Styles/iTunes",
                      office = "/Styles/Office2007.cjstyles";
        // The defaults give no second load argument, options read as 0 and written as 1, and
        // identity "caja2" with section "CAJA2Styles".
        const auto fila = [](const char* nombre, const QString& respuesta, const QString& ruta,
                             const QString& segundo = QString(), int leidas = 0, int escritas = 1,
                             const char* identidad = "caja2", const char* entrada = "CAJA2Styles") {
            QTest::newRow(nombre) << QString::fromLatin1(identidad) << QString::fromLatin1(entrada)
                                  << respuesta << leidas << ruta << segundo << escritas;
        };
        fila("sin entrada: 1, Vista", QString(), vista);
        fila("1", "1", vista);
        fila("2", "2", luna);
        fila("3", "3", royale);
        fila("4 con su segundo argumento", "4", itunes, "Normalitunes.ini");
        fila("0", "0", office);
        fila("5", "5", office);
        fila("-1", "-1", office);
        fila("texto vacio", "", office);
        fila("abc", "abc", office);
        fila("3abc da 3", "3abc", royale);
        fila("blancos antes y dentro", "  2 ", luna);
        fila("signo mas", "+4", itunes, "Normalitunes.ini");
        // The expected rounding sends halves to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        fila("2.5 da 2 (a par)", "2.5", luna);
        fila("3.5 da 4 (a par)", "3.5", itunes, "Normalitunes.ini");
        fila("1.49 da 1", "1.49", vista);
        fila("4.6 da 5", "4.6", office);
        fila("coma no es decimal", "2,9", luna);
        fila("fuera de 16 bits", "65538", office);
        // 32767.5 rounds to 32768, one past the signed 16-bit range, so it falls to Office 2007
        // like 65538.
        fila("32767.5 redondea fuera de rango", "32767.5", office);
        // A "1" followed by 400 zeros.
        fila("muy grande", "1" + QString(400, '0'), office);
        // Written options are the read ones with bit 0 set: 6 (binary 110) becomes 7, and -2 (all
        // bits but the lowest) becomes -1.
        fila("opciones 6 quedan 7", "1", vista, QString(), 6, 7);
        fila("opciones 1 quedan 1", "1", vista, QString(), 1, 1);
        fila("opciones negativas conservan sus bits", "1", vista, QString(), -2, -1);
        fila("identidad en minusculas: la entrada en mayusculas", "2", luna, QString(), 0, 1,
             "Caja-Uno.local", "CAJA-UNO.LOCALStyles");
    }
    void cargarSkin() {
        QFETCH(QString, identidad);
        QFETCH(QString, entrada);
        QFETCH(QString, respuesta);
        QFETCH(int, opcionesLeidas);
        QFETCH(QString, ruta);
        QFETCH(QString, segundo);
        QFETCH(int, opcionesEscritas);
        // Declared before `v`, so they are destroyed after the window and its SkinGrabador.
        QStringList cargas;
        std::optional<qint32> escritas;
        auto c = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
        // Both factories capture by reference the QFETCH locals, which live for the whole test.
        c.crearIdentidad = [&] { return std::make_unique<IdentidadFija>(identidad.toStdString()); };
        c.crearLector = [&] {
            return std::make_unique<LectorFijo>(respuesta, entrada.toStdString());
        };
        c.skin = std::make_unique<SkinGrabador>(opcionesLeidas, cargas, escritas);
        c.carpetaPrograma = QStringLiteral("/opt/cotelor");
        FrmCotelor v(std::move(c));

        // Checked right after construction, so the window must load its skin in the constructor.
        // The row's path is joined to the program folder, e.g.
        // "/opt/cotelor/Styles/Vista.cjstyles|".
        QCOMPARE(cargas, QStringList{QStringLiteral("/opt/cotelor%1|%2").arg(ruta, segundo)});
        QCOMPARE(escritas, std::optional<qint32>(opcionesEscritas));
    }

    // Each row of the table finds its sheet in the Styles folder beside the
    // program, and the window wears it.
    void skinsInstaladas_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("hoja");
        QTest::newRow("1 Vista") << 1 << "Vista.cjstyles";
        QTest::newRow("2 Luna") << 2 << "WinXP.Luna.cjstyles";
        QTest::newRow("3 Royale") << 3 << "WinXP.Royale.cjstyles";
        QTest::newRow("4 carpeta iTunes") << 4 << "iTunes/Normal.qss";
        QTest::newRow("otro: Office 2007") << 9 << "Office2007.cjstyles";
    }
    void skinsInstaladas() {
        QFETCH(int, numero);
        QFETCH(QString, hoja);
        QTemporaryDir carpeta;
        // The section is the host name in upper case followed by STYLES, holding the row's number
        // under "styles".
        Escribir(carpeta.filePath("cn000pr.ini"), QStringLiteral("[%1STYLES]\nstyles=%2\n")
                                                      .arg(QSysInfo::machineHostName().toUpper())
                                                      .arg(numero)
                                                      .toUtf8());
        auto c = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
        // The real LectorIni, searching only the temporary folder, so no INI file on the machine
        // can interfere.
        c.crearLector = [&] { return std::make_unique<LectorIni>(QStringList{carpeta.path()}); };
        FrmCotelor v(std::move(c));
        const QString esperada = Leer(CarpetaPrograma() + "/Styles/" + hoja);
        // Without this, a missing sheet file would let two empty strings compare equal.
        QVERIFY(!esperada.isEmpty());
        QCOMPARE(v.SkinFramework1().HojaCargada(), esperada);
        // The lowest option bit dresses the message boxes too.
        QCOMPARE(qApp->styleSheet(), esperada);

        // The field with the focus stands out: its border is not the other's.
        v.show();
        // The field only takes the focus once its window is active, so the window is activated
        // before setFocus.
        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        auto* conFoco = v.findChild<QLineEdit*>(QStringLiteral("TxtFields_2"));
        auto* sinFoco = v.findChild<QLineEdit*>(QStringLiteral("TxtFields_3"));
        conFoco->setFocus();
        QVERIFY(conFoco->hasFocus());
        // Only the top pixel row of each grab is compared; the sizes must match for that row to be
        // comparable.
        const QImage a = conFoco->grab().toImage();
        const QImage b = sinFoco->grab().toImage();
        QCOMPARE(a.size(), b.size());
        QVERIFY2(a.copy(0, 0, a.width(), 1) != b.copy(0, 0, b.width(), 1),
                 "el campo con el foco no se distingue");
    }

    void skinAusenteDejaElAspectoDeLaPlataforma() {
        auto c = Componentes(std::make_unique<PuertoQt>(kSinPuerto));
        // An empty program folder has no Styles folder, so there is no sheet to load.
        QTemporaryDir vacia;
        c.carpetaPrograma = vacia.path();
        FrmCotelor v(std::move(c));
        QVERIFY(v.SkinFramework1().HojaCargada().isEmpty());
        QVERIFY(v.styleSheet().isEmpty());
        QVERIFY(qApp->styleSheet().isEmpty());

        // Each frame's line runs above its fields, and behind its title it
        // leaves the title alone.
        v.show();
        for (const char* nombre : {"Frame1_0", "Frame1_1"}) {
            auto* marco = v.findChild<QGroupBox*>(QString::fromLatin1(nombre));
            const QImage imagen = marco->grab().toImage();
            // A column 8 pixels in from the right edge, clear of the title. Its top pixel is taken
            // as the background.
            const int x = imagen.width() - 8;
            const QColor fondo = imagen.pixelColor(x, 0);
            // The first pixel down that differs from the background is taken as the frame's line.
            int linea = -1;
            for (int y = 0; y < imagen.height() && linea < 0; ++y)
                if (imagen.pixelColor(x, y) != fondo) linea = y;
            // The smallest top among all the frame's children; the line must sit at least two
            // pixels above it.
            int arribaDeLosCampos = imagen.height();
            for (QWidget* hijo : marco->findChildren<QWidget*>())
                arribaDeLosCampos = std::min(arribaDeLosCampos, hijo->geometry().top());
            QVERIFY2(linea >= 0 && linea < arribaDeLosCampos - 1, nombre);
            // Through the title the row shows the gaps between its letters; a
            // line drawn across it would fill them.
            const int finTitulo = 8 + marco->fontMetrics().horizontalAdvance(marco->title());
            int huecos = 0;
            // Background pixels along the line's row under the title. More than a third must
            // remain: a 90-pixel title needs over 30.
            for (int xt = 8; xt < finTitulo; ++xt) huecos += imagen.pixelColor(xt, linea) == fondo;
            QVERIFY2(huecos > (finTitulo - 8) / 3, nombre);
        }
    }

    void skinSinOpcionSoloVisteLaVentana() {
        // A skin component of its own, separate from the window's, driven directly.
        SkinFramework skin;
        auto v = std::make_unique<FrmCotelor>(Componentes(std::make_unique<PuertoQt>(kSinPuerto)));
        // Clears whatever the window's construction set, so the checks see only what kAplicar
        // does.
        qApp->setStyleSheet(QString());
        v->setStyleSheet(QString());
        skin.Invocar(SkinFramework::kCargar,
                     {CarpetaPrograma() + "/Styles/Vista.cjstyles", QString()});
        // The window's native id is passed as a qint32. Afterwards only the window's own sheet
        // equals the loaded one, and the application's stays empty.
        skin.Invocar(SkinFramework::kAplicar,
                     {QVariant::fromValue(static_cast<qint32>(v->winId()))});
        QCOMPARE(v->styleSheet(), skin.HojaCargada());
        QVERIFY(qApp->styleSheet().isEmpty());
        // An unknown call id, a load given a single null argument, and a read of property 2 each
        // throw std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, skin.Invocar(7, {}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 skin.Invocar(SkinFramework::kCargar, {QString()}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)skin.LeerPropiedad(2));
    }
};

// Builds the application and runs each private slot, once per row where a _data slot exists, with
// cleanup after each.
QTEST_MAIN(PruebaComponentes)
#include "tst_componentes.moc"
