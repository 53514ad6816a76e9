#include "app/FrmPuerto.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/PuertoImpresora.h"
#include "fiscal/actions/AccionesPuerto.h"
#include "fiscal/commands/Busqueda.h"
#include "platform/network/PuertoTcp.h"
#include "platform/ports/Direcciones.h"
#include "platform/ui/TextoAcotado.h"

namespace cotelor {

namespace {

enum Columna { kColPuerto, kColEstado, kColDescripcion, kColEstable };

// The list's width, and the lines a label may take: text from outside is cut
// to them, whole in its tooltip.
constexpr int kAnchoLista = 720;
constexpr int kLineasEtiqueta = 4;

QString Descripcion(const InfoPuerto& p) {
    QStringList partes;
    if (!p.descripcion.isEmpty()) partes << p.descripcion;
    if (!p.fabricante.isEmpty() && p.fabricante != p.descripcion) partes << p.fabricante;
    if (!p.numeroSerie.isEmpty()) partes << QStringLiteral("serie %1").arg(p.numeroSerie);
    return partes.join(QStringLiteral(", "));
}

// The list keeps to one short line; the remedy goes below it.
QString EstadoBreve(const InfoPuerto& p) {
    if (p.estado == FalloApertura::Permiso)
        return QStringLiteral("permiso denegado (grupo %1)")
            .arg(p.grupo.isEmpty() ? QStringLiteral("?") : p.grupo);
    return TextoEstado(p);
}

// The full state, kept as plain text for the label below the list.
constexpr int kRolEstado = Qt::UserRole;

// The port list. Entering it by the keyboard makes its first row the current
// one; that is no choice of the user's and writes nothing in the field.
class ListaDePuertos final : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;
    bool Entrando() const { return entrando_; }

  protected:
    void focusInEvent(QFocusEvent* evento) override {
        const QScopedValueRollback<bool> entrando(entrando_, true);
        QTreeWidget::focusInEvent(evento);
    }

  private:
    bool entrando_ = false;
};

QString Puertos(std::size_t cuantos) {
    return cuantos == 1 ? QStringLiteral("1 puerto libre")
                        : QStringLiteral("%1 puertos libres").arg(cuantos);
}

// A label that shows what it is given as it is: program names, device names,
// addresses and the system's words come from outside, and markup in one of
// them must not be rendered (a name can make the dialog grow past the screen).
QLabel* Etiqueta(QWidget* padre, const QString& nombre) {
    auto* etiqueta = new QLabel(padre);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setObjectName(nombre);
    etiqueta->setWordWrap(true);
    return etiqueta;
}

// A cell of the list wider than its column is cut in the middle, whole in its
// tooltip.
void Celda(QTreeWidgetItem& item, int columna, const QString& texto, const QFontMetrics& medidas,
           int tope) {
    item.setText(columna, texto);
    // The cell's own margins take a few pixels of the column.
    if (medidas.horizontalAdvance(texto) + 16 > tope) item.setToolTip(columna, AyudaDeTexto(texto));
}

}  // namespace

FrmPuerto::FrmPuerto(const std::string& actual, OrigenPuerto origen, const QString& error,
                     EleccionPuerto eleccion, std::function<std::vector<InfoPuerto>()> listar,
                     Pruebas pruebas, QWidget* parent)
    : QDialog(parent),
      eleccion_(std::move(eleccion)),
      listar_(std::move(listar)),
      pruebas_(std::move(pruebas)) {
    setObjectName(QStringLiteral("FrmPuerto"));
    setWindowTitle(QStringLiteral("Puerto"));
    auto* columna = new QVBoxLayout(this);
    // The list keeps its width unless the screen is narrower; a label's line
    // is as wide as the list.
    if (const QScreen* pantalla = screen(); pantalla != nullptr)
        anchoTexto_ = qMin(kAnchoLista, pantalla->availableGeometry().width() - 80);

    // A saved port names its file: so the user learns, the next time, where a
    // save went (the machine's file or his own).
    QString origenVisto = TextoOrigen(origen);
    if (origen == OrigenPuerto::Simulador)
        origenVisto += QStringLiteral(
            "; no se guarda como el puerto de esta estación: guarde el de la impresora");
    if (origen == OrigenPuerto::Guardado && error.isEmpty()) {
        const EleccionLeida leida = eleccion_.Leer();
        if (leida.estado == EleccionLeida::Estado::Valida && leida.direccion == actual)
            origenVisto += QStringLiteral(", guardado en %1").arg(leida.archivo);
    }
    auto* enUso = Etiqueta(this, QStringLiteral("LblEnUso"));
    Mostrar(*enUso,
            error.isEmpty()
                ? QStringLiteral("Puerto en uso: %1 (%2)")
                      .arg(QString::fromStdString(actual), origenVisto)
                : QStringLiteral("No se puede usar: %1. Corrija el puerto abajo y guárdelo.")
                      .arg(error));
    enUso->setTextInteractionFlags(Qt::TextSelectableByMouse);
    columna->addWidget(enUso);

    auto* lista = new ListaDePuertos(this);
    lista_ = lista;
    lista_->setObjectName(QStringLiteral("ListaPuertos"));
    lista_->setHeaderLabels({QStringLiteral("Puerto"), QStringLiteral("Estado"),
                             QStringLiteral("Descripción"), QStringLiteral("Ruta estable")});
    lista_->setRootIsDecorated(false);
    lista_->setAllColumnsShowFocus(true);
    lista_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // No column wider than the list shows at once.
    lista_->header()->setMaximumSectionSize(anchoTexto_ * 3 / 4);
    lista_->setTextElideMode(Qt::ElideMiddle);
    lista_->setMinimumSize(anchoTexto_, 140);
    columna->addWidget(lista_);
    auto* detalle = Etiqueta(this, QStringLiteral("LblDetalle"));
    detalle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    columna->addWidget(detalle);

    auto* etiqueta =
        new QLabel(QStringLiteral("&Dispositivo o dirección de red (tcp://equipo:puerto):"), this);
    direccion_ = new QLineEdit(QString::fromStdString(actual), this);
    direccion_->setObjectName(QStringLiteral("TxtPuerto"));
    etiqueta->setBuddy(direccion_);
    columna->addWidget(etiqueta);
    columna->addWidget(direccion_);

    destino_ = eleccion_.Destino();
    QString textoDestino;
    if (destino_.archivo.isEmpty())
        textoDestino = QStringLiteral("No se puede guardar: %1.").arg(destino_.motivo);
    else if (!destino_.paraEsteUsuario)
        textoDestino = QStringLiteral("Se guarda para toda la máquina en %1").arg(destino_.archivo);
    else if (destino_.motivo.isEmpty())
        textoDestino =
            QStringLiteral("Se guarda sólo para este usuario, en %1").arg(destino_.archivo);
    else
        textoDestino = QStringLiteral("Se guarda sólo para este usuario, en %1, porque %2.")
                           .arg(destino_.archivo, destino_.motivo);
    auto* donde = Etiqueta(this, QStringLiteral("LblDestino"));
    Mostrar(*donde, textoDestino);
    donde->setTextInteractionFlags(Qt::TextSelectableByMouse);
    columna->addWidget(donde);

    aviso_ = Etiqueta(this, QStringLiteral("LblAviso"));
    QPalette rojo = aviso_->palette();
    rojo.setColor(QPalette::WindowText, QColor(192, 0, 0));
    aviso_->setPalette(rojo);
    aviso_->hide();
    columna->addWidget(aviso_);

    prueba_ = Etiqueta(this, QStringLiteral("LblPrueba"));
    prueba_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prueba_->hide();
    columna->addWidget(prueba_);

    auto* botones = new QDialogButtonBox(this);
    auto* guardar = botones->addButton(QStringLiteral("&Guardar"), QDialogButtonBox::AcceptRole);
    guardar->setObjectName(QStringLiteral("CmdGuardar"));
    guardar->setDefault(true);
    auto* actualizar =
        botones->addButton(QStringLiteral("&Actualizar lista"), QDialogButtonBox::ResetRole);
    actualizar->setObjectName(QStringLiteral("CmdActualizar"));
    botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CmdCancelar"));
    if (pruebas_.plataforma != nullptr) {
        auto* probar = botones->addButton(QStringLiteral("&Probar"), QDialogButtonBox::ActionRole);
        probar->setObjectName(QStringLiteral("CmdProbar"));
        probar->setToolTip(QStringLiteral(
            "Envía al puerto escrito un pedido de estado, que no imprime nada, y dice qué volvió"));
        connect(probar, &QPushButton::clicked, this, &FrmPuerto::Probar);
        buscar_ = botones->addButton(QStringLiteral("&Buscar"), QDialogButtonBox::ActionRole);
        buscar_->setObjectName(QStringLiteral("CmdBuscar"));
        buscar_->setToolTip(QStringLiteral(
            "Envía un pedido de estado a cada puerto libre de la lista hasta que la impresora "
            "responda"));
        connect(buscar_, &QPushButton::clicked, this, &FrmPuerto::Buscar);
    }
    columna->addWidget(botones);

    connect(guardar, &QPushButton::clicked, this, &FrmPuerto::Guardar);
    connect(actualizar, &QPushButton::clicked, this, &FrmPuerto::Actualizar);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Picking a port writes its stable name, which survives re-plugging.
    connect(lista_, &QTreeWidget::currentItemChanged, this,
            [this, detalle, lista](QTreeWidgetItem* item) {
                Mostrar(*detalle, item == nullptr ? QString()
                                                  : item->data(kColEstado, kRolEstado).toString());
                if (item == nullptr) return;
                if (lista->Entrando()) return;
                const QString estable = item->text(kColEstable);
                direccion_->setText(estable.isEmpty() ? item->text(kColPuerto) : estable);
            });

    // What was said about the address before belongs to that address.
    connect(direccion_, &QLineEdit::textChanged, aviso_, &QWidget::hide);

    Actualizar();
    direccion_->setFocus();
}

void FrmPuerto::Actualizar() {
    lista_->clear();
    puertos_ = listar_ ? listar_() : std::vector<InfoPuerto>{};
    const std::vector<InfoPuerto>& puertos = puertos_;
    const QFontMetrics medidas = lista_->fontMetrics();
    const int tope = lista_->header()->maximumSectionSize();
    for (const InfoPuerto& p : puertos) {
        auto* item = new QTreeWidgetItem(lista_);
        Celda(*item, kColPuerto, p.ruta, medidas, tope);
        Celda(*item, kColDescripcion, Descripcion(p), medidas, tope);
        Celda(*item, kColEstable, p.rutaEstable, medidas, tope);
        item->setText(kColEstado, EstadoBreve(p));
        // A tooltip has no plain text mode: it is given as rich text with
        // every character of the text escaped.
        const QString estado = QStringLiteral("%1: %2").arg(p.ruta, TextoEstado(p));
        item->setData(kColEstado, kRolEstado, estado);
        item->setToolTip(kColEstado, AyudaDeTexto(estado));
    }
    if (puertos.empty()) {
        auto* item = new QTreeWidgetItem(lista_);
        item->setText(kColPuerto, QStringLiteral("(no se encontró ningún puerto serie)"));
        item->setFlags(Qt::NoItemFlags);
    }
}

void FrmPuerto::Mostrar(QLabel& etiqueta, const QString& texto) const {
    MostrarAcotado(etiqueta, texto, anchoTexto_, kLineasEtiqueta);
}

bool FrmPuerto::event(QEvent* evento) {
    const bool hecho = QDialog::event(evento);
    if (evento->type() == QEvent::LayoutRequest && isVisible()) Crecer();
    return hecho;
}

void FrmPuerto::Crecer() {
    const int alto = layout()->totalHeightForWidth(width());
    if (alto <= height()) return;
    resize(width(), alto);
    // Grown downwards, it goes up as far as the screen's bottom edge asks.
    if (const QScreen* pantalla = screen(); pantalla != nullptr) {
        const QRect zona = pantalla->availableGeometry();
        const int sobra = frameGeometry().bottom() - zona.bottom();
        if (sobra > 0) move(x(), qMax(zona.top(), y() - sobra));
    }
}

void FrmPuerto::Avisar(const QString& texto) {
    Mostrar(*aviso_, texto);
    aviso_->show();
    direccion_->setFocus();
}

void FrmPuerto::Guardar() {
    const std::string direccion = direccion_->text().trimmed().toStdString();
    if (const QString rechazo = EleccionPuerto::Rechazo(direccion); !rechazo.isEmpty()) {
        Avisar(QStringLiteral("No se guarda: %1.").arg(rechazo));
        return;
    }
    const LecturaDireccion leida = LeerDireccion(direccion);
    if (!leida) {
        Avisar(QString::fromStdString(leida.error));
        return;
    }
    // Nothing to confirm when it cannot be saved anyway.
    if (const EleccionPuerto::DestinoGuardado destino = eleccion_.Destino();
        destino.archivo.isEmpty()) {
        Avisar(
            QStringLiteral("No se puede guardar: %1. El puerto no se cambió.").arg(destino.motivo));
        return;
    }
    if (!leida->EsRed()) {
        const InfoPuerto info = ExaminarPuerto(*leida);
        if (info.estado == FalloApertura::NoEsPuerto) {
            Avisar(QStringLiteral("%1 no es un puerto serie.").arg(info.ruta));
            return;
        }
        if (info.estado == FalloApertura::Ausente) {
            CajaAcotada pregunta(
                QMessageBox::Question, windowTitle(),
                QStringLiteral("%1 no existe ahora (quizás el adaptador está desenchufado).\n"
                               "¿Guardarlo igual como el puerto de esta estación?")
                    .arg(info.ruta),
                QMessageBox::Yes | QMessageBox::No, this);
            pregunta.setObjectName(QStringLiteral("CajaConfirmar"));
            pregunta.setTextFormat(Qt::PlainText);
            pregunta.setDefaultButton(QMessageBox::No);
            pregunta.button(QMessageBox::Yes)->setText(QStringLiteral("&Guardar igual"));
            pregunta.button(QMessageBox::No)->setText(QStringLiteral("&No guardar"));
            if (pregunta.exec() != QMessageBox::Yes) {
                direccion_->setFocus();
                return;
            }
        }
    }
    const EleccionPuerto::Resultado r = eleccion_.Guardar(direccion);
    if (!r.guardado) {
        Avisar(QStringLiteral("No se pudo guardar la elección: %1. El puerto no se cambió.")
                   .arg(r.error));
        return;
    }
    // The file named below the field before saving is where it went, unless
    // the machine's folder refused it only now.
    if (r.archivo != destino_.archivo) {
        QString texto = r.paraEsteUsuario
                            ? QStringLiteral("El puerto se guardó sólo para este usuario, en %1")
                            : QStringLiteral("El puerto se guardó en %1");
        texto = texto.arg(r.archivo);
        if (!r.motivo.isEmpty()) texto += QStringLiteral(", porque %1").arg(r.motivo);
        CajaAcotada nota(QMessageBox::Information, windowTitle(), texto + QLatin1Char('.'),
                         QMessageBox::Ok, this);
        nota.setObjectName(QStringLiteral("CajaGuardado"));
        nota.setTextFormat(Qt::PlainText);
        nota.exec();
    }
    elegido_ = leida.direccion;
    accept();
}

ResultadoSondeo FrmPuerto::ProbarDireccion(const DireccionPuerto& direccion,
                                           const std::string& ajustes) {
    // The port of a check, held for the check's length.
    PuertoImpresora puerto(pruebas_.crearPuerto);
    puerto.Cambiar(direccion);
    EnlaceFiscal enlace(puerto.ParaEnlace(), *pruebas_.plataforma);
    return ProbarPuerto(enlace, puerto.prf_port(), ajustes).resultado;
}

void FrmPuerto::EmpezarPrueba(const QString& texto) {
    probando_ = true;
    detener_ = false;
    // A button turned off while it has the focus hands it to the next widget,
    // the port list, which would pick its first row: the field keeps it.
    foco_ = focusWidget();
    if (qobject_cast<QPushButton*>(foco_) != nullptr) direccion_->setFocus();
    for (QPushButton* boton : findChildren<QPushButton*>())
        if (boton != buscar_) boton->setEnabled(false);
    if (buscar_ != nullptr) buscar_->setEnabled(false);
    setCursor(Qt::BusyCursor);
    Mostrar(*prueba_, texto);
    prueba_->show();
}

void FrmPuerto::TerminarPrueba(const QString& texto) {
    for (QPushButton* boton : findChildren<QPushButton*>()) boton->setEnabled(true);
    if (buscar_ != nullptr) buscar_->setText(QStringLiteral("&Buscar"));
    unsetCursor();
    Mostrar(*prueba_, texto);
    probando_ = false;
    QWidget* foco = foco_;
    if (foco == nullptr || !foco->isEnabled() || !foco->isVisible()) foco = direccion_;
    foco->setFocus();
    if (cerrarAlTerminar_) QDialog::reject();
}

void FrmPuerto::Probar() {
    if (probando_ || pruebas_.plataforma == nullptr) return;
    const std::string direccion = direccion_->text().trimmed().toStdString();
    const LecturaDireccion leida = LeerDireccion(direccion);
    if (!leida) {
        Avisar(QString::fromStdString(leida.error));
        return;
    }
    aviso_->hide();
    const QString nombre = QString::fromStdString(direccion);
    // A network address first connects, which has a limit of its own.
    EmpezarPrueba(
        leida->EsRed()
            ? QStringLiteral("Probando %1: se conecta (hasta %2 segundos), se envía un pedido de "
                             "estado y se espera la respuesta, hasta %3 segundos más...")
                  .arg(nombre, QString::number(PuertoTcp::kPlazoConexion.count()),
                       QString::number(kEsperaSondeo.count()))
            : QStringLiteral("Probando %1: se envía un pedido de estado y se espera la "
                             "respuesta, hasta %2 segundos...")
                  .arg(nombre, QString::number(kEsperaSondeo.count())));
    const ResultadoSondeo r =
        ProbarDireccion(*leida, pruebas_.ajustes ? pruebas_.ajustes() : std::string());
    TerminarPrueba(nombre + QStringLiteral(": ") + QString::fromStdString(TextoVeredicto(r)));
}

void FrmPuerto::Buscar() {
    if (pruebas_.plataforma == nullptr) return;
    if (probando_) {
        // Stops after the port being checked: its wait is short.
        detener_ = true;
        return;
    }
    PedidoBusqueda pedido;
    pedido.candidatos = CandidatosDeBusqueda(puertos_);
    // The window's settings, as they are when the search starts.
    pedido.ajustes = {pruebas_.ajustes ? pruebas_.ajustes() : std::string()};
    pedido.hastaHallar = true;
    // A candidate is named by its full path, as listed: read again, it stays.
    pedido.probar = [this](const std::string& puerto, const std::string& ajustes) {
        return ProbarDireccion(*LeerDireccion(puerto), ajustes);
    };
    pedido.alProbar = [this](const std::string& puerto, std::size_t numero, std::size_t libres) {
        Mostrar(*prueba_, QStringLiteral("Buscando la impresora: probando %1 (%2 de %3)...")
                              .arg(QString::fromStdString(puerto))
                              .arg(numero)
                              .arg(libres));
    };
    pedido.detener = [this] { return detener_; };
    const std::size_t libres = PuertosLibres(pedido.candidatos);
    EmpezarPrueba(QStringLiteral("Buscando la impresora en %1...").arg(Puertos(libres)));
    buscar_->setText(QStringLiteral("&Detener"));
    buscar_->setEnabled(true);
    const ResultadoBusquedaImpresora r = BuscarImpresora(pedido);
    QString final;
    if (!r.hallados.empty()) {
        const IntentoBusqueda& hallado = r.hallados.front();
        const QString ruta = QString::fromStdString(hallado.puerto);
        // Selecting its row writes its stable name in the field.
        for (int fila = 0; fila < lista_->topLevelItemCount(); ++fila)
            if (lista_->topLevelItem(fila)->text(kColPuerto) == ruta)
                lista_->setCurrentItem(lista_->topLevelItem(fila));
        final = QStringLiteral("La impresora respondió en %1: %2 Guárdelo para usarlo.")
                    .arg(ruta, QString::fromStdString(TextoVeredicto(hallado.resultado)));
    } else if (r.detenida) {
        final = QStringLiteral("Búsqueda detenida después de %1 de %2 puertos.")
                    .arg(r.puertosProbados)
                    .arg(r.libres);
    } else if (r.libres == 0) {
        final = QStringLiteral("No hay ningún puerto libre en la lista donde buscar.");
    } else if (r.libres == 1) {
        for (const CandidatoBusqueda& c : r.candidatos)
            if (c.libre)
                final = QStringLiteral("La impresora no respondió en el único puerto libre, %1.")
                            .arg(QString::fromStdString(c.puerto));
    } else {
        final = QStringLiteral("La impresora no respondió en ninguno de los %1 puertos libres.")
                    .arg(r.libres);
    }
    TerminarPrueba(final);
}

void FrmPuerto::reject() {
    // A check in course still uses this dialog's objects: it is told to stop
    // and the dialog closes when it ends.
    if (probando_) {
        detener_ = true;
        cerrarAlTerminar_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace cotelor
