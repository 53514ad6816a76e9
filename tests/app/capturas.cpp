// Draws the window under the offscreen platform as the README shows it: as a
// first start shows it, with the platform's own look (no Styles folder), and
// in each skin of the skin table; and the Puerto dialog with an example list.
//
//   QT_QPA_PLATFORM=offscreen capturas CARPETA

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

#include "app/FrmCotelor.h"
#include "app/FrmPuerto.h"
#include "platform/desktop/PlataformaQt.h"
#include "platform/serial/PuertoQt.h"

namespace {

// The desktop of the dialog's checks, which the pictures never run.
class PlataformaMuda final : public cotelor::PlataformaQt {
  public:
    void MsgBox(const std::string&, const std::string&, cotelor::Icono) override {}
};

// Answers every INI question with one skin number.
class LectorFijo : public cotelor::LectorIni {
  public:
    explicit LectorFijo(int numero) : LectorIni(QStringList()), numero_(numero) {}
    std::string LeerIni(const std::string&, const std::string&, const std::string&,
                        const QVariant&) override {
        return std::to_string(numero_);
    }

  private:
    int numero_;
};

bool Capturar(const QString& archivo, int numero, const QString& carpetaPrograma) {
    qApp->setStyleSheet(QString());
    cotelor::ComponentesVentana c;
    c.puerto = std::make_unique<cotelor::PuertoQt>("/dev/cotelor-ausente");
    c.crearLector = [numero] { return std::make_unique<LectorFijo>(numero); };
    c.carpetaPrograma = carpetaPrograma;
    c.terminar = [] {};
    cotelor::FrmCotelor ventana(std::move(c));
    const char* textos[] = {"01/03/2021", "31/03/2021", "0001", "0030"};
    for (int i = 0; i < 4; ++i)
        ventana.findChild<QLineEdit*>(QStringLiteral("TxtFields_%1").arg(i))
            ->setText(QString::fromLatin1(textos[i]));
    ventana.show();
    QApplication::processEvents();
    const bool ok = ventana.grab().save(archivo);
    std::printf("%s %s\n", ok ? "escrita" : "NO SE PUDO ESCRIBIR", qPrintable(archivo));
    return ok;
}

// The Puerto dialog over a list that shows each kind of answer.
bool CapturarDialogoPuerto(const QString& archivo, const QString& carpeta) {
    qApp->setStyleSheet(QString());
    cotelor::InfoPuerto usb;
    usb.ruta = QStringLiteral("/dev/ttyUSB0");
    usb.rutaEstable = QStringLiteral("/dev/serial/by-id/usb-Adaptador_USB_Serie_A1B2C3-if00-port0");
    usb.descripcion = QStringLiteral("Adaptador USB serie");
    usb.numeroSerie = QStringLiteral("A1B2C3");
    cotelor::InfoPuerto usb1 = usb;
    usb1.ruta = QStringLiteral("/dev/ttyUSB1");
    usb1.rutaEstable =
        QStringLiteral("/dev/serial/by-id/usb-Adaptador_USB_Serie_D4E5F6-if00-port0");
    usb1.numeroSerie = QStringLiteral("D4E5F6");
    usb1.estado = cotelor::FalloApertura::EnUso;
    usb1.poseedor = cotelor::PoseedorPuerto{2817, "minicom"};
    cotelor::InfoPuerto s0;
    s0.ruta = QStringLiteral("/dev/ttyS0");
    s0.estado = cotelor::FalloApertura::Permiso;
    s0.grupo = QStringLiteral("dialout");
    s0.remedio = QStringLiteral(
        "el dispositivo es del grupo dialout; agregue su usuario a ese grupo (sudo usermod -aG "
        "dialout caja) y vuelva a iniciar la sesión");
    const std::vector<cotelor::InfoPuerto> lista{s0, usb, usb1};
    // With what Probar and Buscar need, so their buttons are drawn; nothing is checked here.
    PlataformaMuda plataforma;
    cotelor::FrmPuerto dialogo("/dev/ttyS0", cotelor::OrigenPuerto::PorDefecto, {},
                               cotelor::EleccionPuerto({carpeta}, "caja2"),
                               [lista] { return lista; }, {{}, {}, &plataforma});
    dialogo.show();
    auto* arbol = dialogo.findChild<QTreeWidget*>(QStringLiteral("ListaPuertos"));
    arbol->setCurrentItem(arbol->topLevelItem(0));
    QApplication::processEvents();
    const bool ok = dialogo.grab().save(archivo);
    std::printf("%s %s\n", ok ? "escrita" : "NO SE PUDO ESCRIBIR", qPrintable(archivo));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Uso: capturas CARPETA\n", stderr);
        return 64;
    }
    const QDir destino(QString::fromLocal8Bit(argv[1]));
    if (!destino.exists() && !QDir().mkpath(destino.path())) return 1;
    const QString programa = QStringLiteral(COTELOR_CARPETA_PROGRAMA);
    QTemporaryDir sinSkins;

    struct Captura {
        const char* archivo;
        int numero;
        bool conSkins;
    };
    const Captura capturas[] = {
        // What a first start shows: no cn000pr.ini, so skin 1.
        {"ventana.png", 1, true},           {"sin-skin.png", 1, false},
        {"skin-1-vista.png", 1, true},      {"skin-2-luna.png", 2, true},
        {"skin-3-royale.png", 3, true},     {"skin-4-itunes.png", 4, true},
        {"skin-5-office2007.png", 5, true},
    };
    bool ok = true;
    for (const Captura& c : capturas)
        ok = Capturar(destino.filePath(QString::fromLatin1(c.archivo)), c.numero,
                      c.conSkins ? programa : sinSkins.path()) &&
             ok;
    // Where a clerk's choice would go; nothing is saved while drawing.
    ok = CapturarDialogoPuerto(destino.filePath(QStringLiteral("puerto.png")),
                               QStringLiteral("/etc/cotelor")) &&
         ok;
    return ok ? 0 : 1;
}
