#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/PuertoImpresora.h"
#include "fiscal/actions/AccionesPuerto.h"
#include "fiscal/link/pfComunicacion.h"
#include "fiscal/shared/pfConstantes.h"
#include "platform/desktop/LectorIni.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"
#include "platform/ui/ManejadorTeclas.h"
#include "platform/ui/SkinFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace cotelor {

class FrmPuerto;
class PlataformaVentana;

// What the window is built with. Each outside object can be replaced, so tests
// can hand the window a component that fails.
struct ComponentesVentana {
    std::unique_ptr<PuertoSerie> puerto;                                      // prf_port
    std::unique_ptr<SkinFramework> skin = std::make_unique<SkinFramework>();  // SkinFramework1
    // The field-key handler of this window (one per window).
    std::function<std::unique_ptr<ManejadorTeclas>(QWidget* ventana)> crearManejador =
        [](QWidget* ventana) { return std::make_unique<ManejadorTeclas>(ventana); };
    std::function<std::unique_ptr<ProveedorIdentidad>()> crearIdentidad = [] {
        return std::make_unique<ProveedorIdentidad>();
    };
    std::function<std::unique_ptr<LectorIni>()> crearLector = [] {
        return std::make_unique<LectorIni>();
    };
    // Folder that holds the program (and its Styles folder); empty: the
    // running program's own folder.
    QString carpetaPrograma;
    // Ends the process once the port is closed. The default leaves at once,
    // from inside any wait of a running exchange.
    std::function<void()> terminar;

    // The port's address as given or saved, and where it came from, shown by
    // the Puerto dialog.
    std::string direccionPuerto;
    OrigenPuerto origenPuerto = OrigenPuerto::PorDefecto;
    // A saved choice that cannot be used (see ElegirPuerto): no request is
    // sent until it is corrected in the Puerto dialog. `puerto` may then be
    // null.
    QString errorPuerto;
    // The monotonic clock that tells a double click from a new request.
    std::function<std::chrono::steady_clock::time_point()> reloj = [] {
        return std::chrono::steady_clock::now();
    };
    // Makes the port for an address chosen in the Puerto dialog; empty: the
    // usual serial or network port (CrearPuerto).
    std::function<std::unique_ptr<PuertoSerie>(const DireccionPuerto&)> crearPuerto;
    // The serial ports the Puerto dialog lists.
    std::function<std::vector<InfoPuerto>()> listarPuertos = [] { return ListarPuertos(); };
    // Folders of the saved port choice; empty: the workstation's usual ones.
    QStringList carpetasEleccion;
};

// The program's only window. Object names of the controls are their names,
// with "_" and the index for members of a control array: "TxtFields_0",
// "Frame1_1", "Label1_12", "OptForma_0"; single controls keep their own name
// ("CmdFecha", "txtsetting", "Label3").
class FrmCotelor final : public QWidget {
    Q_OBJECT

  public:
    explicit FrmCotelor(ComponentesVentana componentes, QWidget* parent = nullptr);
    ~FrmCotelor() override;

    // The printer's port in use (without a usable saved choice, one that never
    // opens).
    PuertoSerie& prf_port() { return puerto_.prf_port(); }
    SkinFramework& SkinFramework1() { return *skin_; }

    // Opens the port for a request with the settings field. Any fault is passed
    // over (the command that follows then fails in the link); what the open came
    // to, a fault's reason included, is kept for the box that says why.
    void AbrirComm();
    // One audit request through the shared action, with the window's open.
    void Pedir(const PedidoAuditoria& pedido);
    void CargarSkin();

    void CmdFecha_Click();
    void CmdNumero_Click();

    // True while an action runs (both buttons are then disabled).
    bool Ocupada() const { return ocupada_; }

    // The Puerto dialog (F2, or the window's context menu). A port chosen there
    // is used from the next request on; one chosen while a request runs waits
    // for that request to end, which keeps its own port to the last byte.
    void AbrirDialogoPuerto();
    const std::string& DireccionPuerto() const { return puerto_.Direccion(); }

    // Closes the printer's port if it is open: the window holds it only while
    // a request runs.
    void LiberarPuerto();

    // The window's link to the printer.
    EnlaceFiscal& Enlace() { return *enlace_; }

  protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    class AccionEnCurso;

    void ConstruirControles();
    void Form_Load();
    void Form_Unload();
    void TxtFields_KeyDown(qint16 indice, qint16& codigoTecla, qint16 mayusculas);
    void TxtFields_KeyPress(qint16 indice, qint16& codigoCaracter);
    ManejadorTeclas& Manejador();
    // A field's value for the printer, or nullopt after a box naming the field
    // (which then gets the focus): a date as YYMMDD, a text as Latin-1.
    std::optional<std::string> FechaDeCampo(int indice, AccionEnCurso& accion);
    std::optional<std::string> NumeroZDeCampo(int indice, AccionEnCurso& accion);
    // Whether a click may start a request: not while one runs, not as the
    // second half of a double click, not on a saved port that cannot work.
    bool PuedeEmpezar();
    // Before the exchange of a request whose port did not open: why, in a box.
    void AvisarSiNoAbrio();
    void AvisarCampo(int indice, const QString& problema, AccionEnCurso& accion);
    std::string TipoInforme() const;

    // The one place where a fault that ends an event handler is caught; the
    // user is told its reason in one box and the window goes on.
    void Manejar(const std::function<void()>& manejador);

    ComponentesVentana componentes_;
    PuertoImpresora puerto_;
    std::unique_ptr<SkinFramework> skin_;
    std::unique_ptr<ManejadorTeclas> manejador_;
    std::unique_ptr<PlataformaVentana> plataforma_;
    bool ocupada_ = false;
    std::optional<std::chrono::steady_clock::time_point> finUltimaAccion_;
    // What the last AbrirComm came to: the reason the box names when it did not open.
    Apertura apertura_;
    QPointer<FrmPuerto> dialogoPuerto_;
    // Made by the load: the link, which reaches the port through puerto_ and
    // the boxes through this window, for the window's lifetime.
    std::optional<EnlaceFiscal> enlace_;

    std::array<QGroupBox*, 2> Frame1_{};
    std::array<QLabel*, 4> Label2_{};
    std::array<QLineEdit*, 4> TxtFields_{};
    QPushButton* CmdFecha_ = nullptr;
    QPushButton* CmdNumero_ = nullptr;
    std::array<QRadioButton*, 2> OptForma_{};
    QLabel* Label3_ = nullptr;
    QLineEdit* txtsetting_ = nullptr;
    std::map<int, QLabel*> Label1_;
};

}  // namespace cotelor
