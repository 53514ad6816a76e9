#include "app/FrmCotelor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/FrmPuerto.h"
#include "app/Fuentes.h"
#include "app/PlataformaVentana.h"
#include "app/TablaSkins.h"
#include "fiscal/commands/pfComandos.h"
#include "platform/desktop/FechaRegional.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ui/PuenteTeclas.h"
#include "ui_FrmCotelor.h"

namespace cotelor {

namespace {

constexpr const char* kArchivoIni = "cn000pr.ini";

constexpr const char* kMarcoSinSkin =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
    " left: 6px; padding: 0 2px; }";

// A fault thrown while the port opened, as the reason the window shows.
Apertura FallaAlAbrir(const std::string& palabras) {
    Apertura a;
    a.fallo = FalloApertura::Otro;
    a.texto = "el componente del puerto falló al abrirlo";
    a.detalle = palabras;
    return a;
}

// The label beside each entry field: Label2 runs 0, 1 in the first frame and
// 3, 2 in the second.
constexpr int kEtiquetaDeCampo[4] = {0, 1, 3, 2};

}  // namespace

// Keeps a second action out while one runs: the window keeps handling input
// while the link waits, so a second click would otherwise start a second
// exchange inside the first, sharing its reply table.
//
// The focus waits on the window itself meanwhile: a disabled button would hand
// it to the next field with its text selected, and keys typed during the
// exchange would replace the number the next request sends. It goes back where
// it was at the end, or to a field the user must correct.
class FrmCotelor::AccionEnCurso {
  public:
    explicit AccionEnCurso(FrmCotelor& ventana) : ventana_(ventana), foco_(ventana.focusWidget()) {
        ventana_.ocupada_ = true;
        ventana_.setFocus(Qt::OtherFocusReason);
        ventana_.CmdFecha_->setEnabled(false);
        ventana_.CmdNumero_->setEnabled(false);
    }
    ~AccionEnCurso() {
        ventana_.CmdFecha_->setEnabled(true);
        ventana_.CmdNumero_->setEnabled(true);
        if (revisar_ != nullptr) {
            revisar_->setFocus(Qt::OtherFocusReason);
            revisar_->selectAll();
        } else if (foco_ != nullptr && ventana_.focusWidget() == &ventana_) {
            // Unless the user has put the focus elsewhere meanwhile.
            foco_->setFocus(Qt::OtherFocusReason);
        }
        ventana_.unsetCursor();
        // The billing program prints on the same port: it is let go of as soon
        // as the request is over.
        ventana_.LiberarPuerto();
        ventana_.finUltimaAccion_ = ventana_.componentes_.reloj();
        ventana_.ocupada_ = false;
    }
    AccionEnCurso(const AccionEnCurso&) = delete;
    AccionEnCurso& operator=(const AccionEnCurso&) = delete;

    // The field whose text stopped the action: it gets the focus, all selected.
    void Revisar(QLineEdit* campo) { revisar_ = campo; }

  private:
    FrmCotelor& ventana_;
    QPointer<QWidget> foco_;
    QPointer<QLineEdit> revisar_;
};

FrmCotelor::FrmCotelor(ComponentesVentana componentes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      componentes_(std::move(componentes)),
      puerto_(
          componentes_.crearPuerto
              ? componentes_.crearPuerto
              : [](const cotelor::DireccionPuerto& d) { return CrearPuerto(d); },
          std::move(componentes_.puerto), componentes_.direccionPuerto, componentes_.origenPuerto,
          componentes_.errorPuerto),
      skin_(std::move(componentes_.skin)),
      plataforma_(std::make_unique<PlataformaVentana>(this)) {
    if (!puerto_.HayPuerto() && puerto_.Error().isEmpty())
        throw std::invalid_argument("FrmCotelor: falta el puerto serie");
    if (!skin_) skin_ = std::make_unique<SkinFramework>();
    if (componentes_.carpetaPrograma.isEmpty())
        componentes_.carpetaPrograma = QCoreApplication::applicationDirPath();
    if (!componentes_.crearPuerto)
        componentes_.crearPuerto = [](const cotelor::DireccionPuerto& d) { return CrearPuerto(d); };
    if (!componentes_.reloj) componentes_.reloj = [] { return std::chrono::steady_clock::now(); };

    // A skin's sheet may paint the window's own background.
    setAttribute(Qt::WA_StyledBackground);
    setWindowIcon(QIcon(QStringLiteral(":/cotelor/cotelor.png")));
    setFont(FuenteVentana());
    ConstruirControles();
    if (const QScreen* pantalla = QGuiApplication::primaryScreen(); pantalla != nullptr)
        move(pantalla->availableGeometry().center() - rect().center());

    // The port is chosen from a dialog of its own, so the window's layout stays
    // as it is: F2 anywhere in the window, or its context menu.
    auto* puerto = new QAction(QStringLiteral("&Puerto de la impresora..."), this);
    puerto->setObjectName(QStringLiteral("AccionPuerto"));
    puerto->setShortcut(QKeySequence(Qt::Key_F2));
    puerto->setShortcutContext(Qt::WindowShortcut);
    connect(puerto, &QAction::triggered, this,
            [this] { Manejar([this] { AbrirDialogoPuerto(); }); });
    addAction(puerto);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    Form_Load();
}

FrmCotelor::~FrmCotelor() = default;

void FrmCotelor::ConstruirControles() {
    // The fixed layout, its texts, colours and tab order: FrmCotelor.ui.
    Ui::FrmCotelor formulario;
    formulario.setupUi(this);
    Frame1_ = {formulario.Frame1_0, formulario.Frame1_1};
    Label2_ = {formulario.Label2_0, formulario.Label2_1, formulario.Label2_2, formulario.Label2_3};
    TxtFields_ = {formulario.TxtFields_0, formulario.TxtFields_1, formulario.TxtFields_2,
                  formulario.TxtFields_3};
    CmdFecha_ = formulario.CmdFecha;
    CmdNumero_ = formulario.CmdNumero;
    OptForma_ = {formulario.OptForma_0, formulario.OptForma_1};
    Label3_ = formulario.Label3;
    txtsetting_ = formulario.txtsetting;
    Label1_ = {{0, formulario.Label1_0}, {1, formulario.Label1_1},   {2, formulario.Label1_2},
               {3, formulario.Label1_3}, {11, formulario.Label1_11}, {12, formulario.Label1_12}};
    txtsetting_->setText(QString::fromLatin1(kParametrosPorDefecto));

    // Every control is given its face: under a skin's style sheet already in
    // force (a window built a second time), a control does not take its
    // window's font.
    for (QWidget* control : findChildren<QWidget*>()) control->setFont(FuenteVentana());
    Label3_->setFont(FuenteVentana(true));
    // The banner's sizes are not whole points, which a .ui font cannot hold.
    const std::pair<int, double> puntos[] = {{0, 18.0}, {1, 9.75},  {2, 9.75},
                                             {3, 9.75}, {11, 18.0}, {12, 9.75}};
    const QColor fondoMenu = QApplication::palette("QMenu").color(QPalette::Window);
    for (const auto& [indice, tamano] : puntos) {
        QLabel* etiqueta = Label1_.at(indice);
        etiqueta->setFont(FuenteBanner(tamano));
        QPalette paleta = etiqueta->palette();
        paleta.setColor(QPalette::Window, fondoMenu);
        etiqueta->setPalette(paleta);
        // The banner labels' boxes overlap ("Argentina S.A." over "ZUVEK", whose
        // text sits at the bottom of its box so the two lines stay apart):
        // they let the window show through instead of painting their colour.
        etiqueta->setAutoFillBackground(false);
    }

    for (int c = 0; c < 4; ++c) {
        TxtFields_[c]->setAccessibleName(QStringLiteral("%1, %2").arg(
            Frame1_[c / 2]->title(), Label2_[kEtiquetaDeCampo[c]]->text()));
    }
    for (QPushButton* boton : {CmdFecha_, CmdNumero_}) boton->installEventFilter(this);
    for (QLineEdit* fecha : {TxtFields_[0], TxtFields_[1]}) {
        fecha->setProperty(kPropiedadMarca, QString::fromLatin1(kMarcaFecha));
        fecha->setMaxLength(kLargoFecha);
    }
    // The keys stop a digit beyond the printer's field; pasted text is judged
    // by the action.
    for (QLineEdit* numero : {TxtFields_[2], TxtFields_[3]})
        numero->setProperty(kPropiedadAncho, static_cast<int>(kAnchoNumeroZ));

    // Every key in the four fields goes to the field-key handler first.
    new PuenteTeclas(
        {TxtFields_.begin(), TxtFields_.end()},
        {.keyDown = [this](qint16 indice, qint16& tecla,
                           qint16 mayusculas) { TxtFields_KeyDown(indice, tecla, mayusculas); },
         .keyPress = [this](qint16 indice,
                            qint16& caracter) { TxtFields_KeyPress(indice, caracter); },
         .proteger = [this](const std::function<void()>& manejo) { Manejar(manejo); }},
        this);

    TxtFields_[0]->setFocus();

    connect(CmdFecha_, &QPushButton::clicked, this,
            [this] { Manejar([this] { CmdFecha_Click(); }); });
    connect(CmdNumero_, &QPushButton::clicked, this,
            [this] { Manejar([this] { CmdNumero_Click(); }); });
}

void FrmCotelor::Form_Load() {
    // Nothing else depends on the skin: one that cannot be read or applied
    // leaves the platform's look, and nothing is said.
    try {
        CargarSkin();
    } catch (...) {
    }
    if (skin_->HojaCargada().isEmpty()) {
        // The platform's own group box puts its frame where the fields are
        // drawn: the frames take the classic form, the title set in the line.
        for (QGroupBox* marco : Frame1_) marco->setStyleSheet(QString::fromLatin1(kMarcoSinSkin));
    }
    enlace_.emplace(puerto_.ParaEnlace(), *plataforma_);
    // The port is not opened here but by each request, and let go of when the
    // request ends: an idle window must not keep the shop's billing program
    // (or a scheduled run) off the printer.
}

void FrmCotelor::LiberarPuerto() {
    puerto_.Liberar();
}

void FrmCotelor::AbrirComm() {
    apertura_ = {};
    // A port chosen while the last request ran takes over now, before this one.
    puerto_.TomarPendiente();
    if (!puerto_.HayPuerto()) return;
    try {
        apertura_ = AbrirPuerto(puerto_.prf_port(), txtsetting_->text().toStdString());
    } catch (const std::exception& e) {
        apertura_ = FallaAlAbrir(e.what());
    } catch (...) {
        apertura_ = FallaAlAbrir({});
    }
}

// The request both front ends make, with the window's own open (a port chosen
// during the last request takes over first; any fault of the open is passed
// over) and its box for a port that did not open.
void FrmCotelor::Pedir(const PedidoAuditoria& pedido) {
    const ResultadoComando r = PedirAuditoria(
                                   *enlace_, txtsetting_->text().toStdString(), pedido,
                                   [this](const Apertura&) { AvisarSiNoAbrio(); },
                                   [this] {
                                       AbrirComm();
                                       return apertura_;
                                   })
                                   .resultado;
    if (!r.Exito()) PFMuestraFalloComando(*plataforma_, r);
}

void FrmCotelor::AbrirDialogoPuerto() {
    if (dialogoPuerto_) {
        dialogoPuerto_->raise();
        dialogoPuerto_->activateWindow();
        return;
    }
    std::unique_ptr<ProveedorIdentidad> proveedor = componentes_.crearIdentidad();
    if (!proveedor) throw std::runtime_error("no se pudo crear ProveedorIdentidad");
    const QStringList carpetas = componentes_.carpetasEleccion.isEmpty()
                                     ? CarpetasDeLaEstacion()
                                     : componentes_.carpetasEleccion;
    FrmPuerto::Pruebas pruebas{componentes_.crearPuerto,
                               [this] { return txtsetting_->text().toStdString(); },
                               plataforma_.get()};
    auto* dialogo =
        new FrmPuerto(puerto_.DireccionElegida(), puerto_.OrigenElegido(), puerto_.ErrorElegido(),
                      EleccionPuerto(carpetas, proveedor->Identidad()), componentes_.listarPuertos,
                      std::move(pruebas), this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogo, &QDialog::accepted, this, [this, dialogo] {
        Manejar([this, dialogo] { puerto_.Usar(*dialogo->Elegido(), ocupada_); });
    });
    dialogoPuerto_ = dialogo;
    // Shown without a nested event loop, so a request that is running goes on.
    dialogo->open();
}

void FrmCotelor::CargarSkin() {
    std::unique_ptr<ProveedorIdentidad> proveedor = componentes_.crearIdentidad();
    if (!proveedor) throw std::runtime_error("no se pudo crear ProveedorIdentidad");
    const QString identidad = QString::fromStdString(proveedor->Identidad()).toUpper();
    const std::string entrada = identidad.toStdString() + "Styles";

    std::unique_ptr<LectorIni> lector = componentes_.crearLector();
    if (!lector) throw std::runtime_error("no se pudo crear LectorIni");
    const std::string respuesta =
        lector->LeerIni(kArchivoIni, entrada, "Styles", QStringLiteral("1"));

    const FilaSkin& fila = FilaDeSkin(NumeroDeSkin(respuesta));
    const QString ruta = componentes_.carpetaPrograma + QString::fromLatin1(fila.ruta);
    skin_->Invocar(SkinFramework::kCargar, {ruta, QString::fromLatin1(fila.segundoArgumento)});
    skin_->Invocar(SkinFramework::kAplicar, {QVariant::fromValue(static_cast<qint32>(winId()))});
    const qint32 opciones = skin_->LeerPropiedad(SkinFramework::kOpciones);
    skin_->EscribirPropiedad(SkinFramework::kOpciones, opciones | 1);
}

void FrmCotelor::AvisarCampo(int indice, const QString& problema, AccionEnCurso& accion) {
    const int marco = indice / 2;
    const QString aviso =
        QStringLiteral(
            "El campo \"%1\" de \"%2\" %3.\r"
            "No se envió ningún comando a la impresora.")
            .arg(Label2_[kEtiquetaDeCampo[indice]]->text(), Frame1_[marco]->title(), problema);
    plataforma_->MsgBox(aviso.toStdString(), kTituloAplicacion, Icono::Critico);
    accion.Revisar(TxtFields_[indice]);
}

std::optional<std::string> FrmCotelor::FechaDeCampo(int indice, AccionEnCurso& accion) {
    const QString texto = TxtFields_[indice]->text();
    const FechaLeida fecha = LeerFecha(texto);
    if (fecha.problema == ProblemaFecha::Ninguno) return fecha.aammdd;
    AvisarCampo(indice, MotivoFecha(fecha, texto), accion);
    return std::nullopt;
}

std::optional<std::string> FrmCotelor::NumeroZDeCampo(int indice, AccionEnCurso& accion) {
    // The field goes out as it holds, empty or with letters; only what the
    // printer would not get as written is refused.
    const QString texto = TxtFields_[indice]->text();
    NumeroZLeido numero = LeerNumeroZ(texto.toStdU16String(), FormaNumeroZ::ComoSeEscribio);
    if (numero.problema == ProblemaNumeroZ::Ninguno) return std::move(numero.latin1);
    AvisarCampo(indice, QString::fromStdString(MotivoNumeroZ(numero.problema, texto.toStdString())),
                accion);
    return std::nullopt;
}

void FrmCotelor::AvisarSiNoAbrio() {
    const Apertura& apertura = apertura_;
    // The communication boxes that follow say only that the printer did not
    // answer; why the port would not open (who holds it, what is missing) is
    // said first, naming the port.
    if (!puerto_.HayPuerto() || apertura.abierto) return;
    const std::string& direccion = puerto_.Direccion();
    const std::string puerto = direccion.empty() ? "" : " " + direccion;
    plataforma_->MsgBox("No se pudo abrir el puerto" + puerto + ": " + apertura.texto +
                            ".\rNo se envió nada a la impresora.",
                        kTituloAplicacion, Icono::Critico);
}

bool FrmCotelor::PuedeEmpezar() {
    if (ocupada_) return false;
    // The second click of a double click that came after a quick first request
    // would print the report twice.
    if (finUltimaAccion_ && componentes_.reloj() - *finUltimaAccion_ <
                                std::chrono::milliseconds(QApplication::doubleClickInterval()))
        return false;
    if (!puerto_.Error().isEmpty()) {
        AccionEnCurso accion(*this);
        plataforma_->MsgBox(
            (puerto_.Error() +
             QStringLiteral(".\rElija el puerto en el diálogo Puerto (F2) y guárdelo.\r"
                            "No se envió ningún comando a la impresora."))
                .toStdString(),
            kTituloAplicacion, Icono::Critico);
        return false;
    }
    return true;
}

std::string FrmCotelor::TipoInforme() const {
    return OptForma_[0]->isChecked() ? "D" : "T";
}

void FrmCotelor::CmdFecha_Click() {
    if (!PuedeEmpezar()) return;
    AccionEnCurso accion(*this);
    // The fields are judged before the port is touched: the shared line is
    // opened (and held) only for a frame that will go out.
    const auto desde = FechaDeCampo(0, accion);
    if (!desde) return;
    const auto hasta = FechaDeCampo(1, accion);
    if (!hasta) return;
    Pedir({true, *desde, *hasta, TipoInforme()});
}

void FrmCotelor::CmdNumero_Click() {
    if (!PuedeEmpezar()) return;
    AccionEnCurso accion(*this);
    const std::string tipo = TipoInforme();
    const auto desde = NumeroZDeCampo(2, accion);
    if (!desde) return;
    const auto hasta = NumeroZDeCampo(3, accion);
    if (!hasta) return;
    Pedir({false, *desde, *hasta, tipo});
}

ManejadorTeclas& FrmCotelor::Manejador() {
    if (!manejador_) {
        manejador_ = componentes_.crearManejador(this);
        if (!manejador_) throw std::runtime_error("no se pudo crear ManejadorTeclas");
    }
    return *manejador_;
}

void FrmCotelor::TxtFields_KeyDown(qint16 /*indice*/, qint16& codigoTecla, qint16 /*mayusculas*/) {
    // Every failure of the handler is passed over; one before the handler
    // could answer counts as a yes.
    int si = 1;
    try {
        si = Manejador().ConsultarTecla(codigoTecla);
    } catch (...) {
        si = 1;
    }
    if (si == 0) return;
    try {
        Manejador().ProcesarTecla(QVariant::fromValue<qint16>(codigoTecla));
    } catch (...) {
    }
}

void FrmCotelor::TxtFields_KeyPress(qint16 indice, qint16& codigoCaracter) {
    QLineEdit* caja = TxtFields_.at(static_cast<std::size_t>(indice));
    Manejador().ProcesarCaracter(caja, codigoCaracter);
}

bool FrmCotelor::eventFilter(QObject* objeto, QEvent* evento) {
    // Enter on a focused "Ejecutar >" runs it, so date, Enter, date, Enter,
    // Enter asks for the report.
    if (evento->type() == QEvent::KeyPress && (objeto == CmdFecha_ || objeto == CmdNumero_)) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            static_cast<QPushButton*>(objeto)->click();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void FrmCotelor::Manejar(const std::function<void()>& manejador) {
    std::string motivo;
    try {
        manejador();
        return;
    } catch (const std::exception& e) {
        motivo = e.what();
    } catch (...) {
        motivo = "falla desconocida";
    }
    plataforma_->MsgBox("Se produjo un error y la operación se interrumpió.\r" + motivo,
                        kTituloAplicacion, Icono::Critico);
}

void FrmCotelor::closeEvent(QCloseEvent* evento) {
    Form_Unload();
    evento->accept();
}

void FrmCotelor::Form_Unload() {
    // The port is closed by hand first: the process then ends without
    // unwinding the exchange that may be waiting below this event, and the
    // port must be free for the next program at once.
    LiberarPuerto();
    if (componentes_.terminar) {
        componentes_.terminar();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace cotelor
