// The printer's port as the window holds it: opened by a request and let go
// of after it, never opened for a request that will not go out, reopened with
// the settings text, a holder named, a saved choice that cannot work, and the
// port swapped for one chosen in the Puerto dialog.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "Ayudas.h"
#include "app/FrmPuerto.h"
#include "app/PuertoImpresora.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorImpresora.h"
#include "support/Falsos.h"

using namespace cotelor;
using namespace cotelor::prueba;

namespace {

// Counts the times a device node is opened from now on, by anyone: the kernel
// reports every open of the node it watches.
class Aperturas {
  public:
    explicit Aperturas(const std::string& ruta) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, ruta.c_str(), IN_OPEN) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Aperturas() {
        if (fd_ >= 0) close(fd_);
    }
    Aperturas(const Aperturas&) = delete;
    Aperturas& operator=(const Aperturas&) = delete;
    bool Vigila() const { return fd_ >= 0; }
    int Contar() {
        alignas(inotify_event) char eventos[4096];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, eventos, sizeof eventos)) > 0;) {
            for (const char* p = eventos; p < eventos + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_OPEN) ++total_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return total_;
    }

  private:
    int fd_;
    int total_ = 0;
};

// The ports a PuertoImpresora made, by address, still owned by it.
struct Fabrica {
    std::map<std::string, PuertoFalso*> hechos;
    bool falla = false;
    PuertoImpresora::Fabrica Funcion() {
        return [this](const DireccionPuerto& direccion) -> std::unique_ptr<PuertoSerie> {
            if (falla) return nullptr;
            auto puerto = std::make_unique<PuertoFalso>();
            hechos[direccion.Texto()] = puerto.get();
            return puerto;
        };
    }
};

}  // namespace

class PruebaPuertoVentana : public QObject {
    Q_OBJECT

  private slots:
    // The line is touched only for a frame that will go out: a field that
    // stops the request leaves the shared port unopened, so it is never
    // locked, even for a moment, and the billing program is never kept off it.
    void soloSeAbreParaUnaTramaQueSale_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<int>("tramas");
        QTest::newRow("fecha que no es fecha")
            << "CmdFecha" << QStringList{"31/02/2021", "31/03/2021", "", ""} << 0;
        QTest::newRow("Hasta vacio") << "CmdFecha" << QStringList{"01/03/2021", "", "", ""} << 0;
        QTest::newRow("anio fuera de 2000 a 2099")
            << "CmdFecha" << QStringList{"01/03/2201", "31/03/2201", "", ""} << 0;
        QTest::newRow("numero Z de cinco cifras")
            << "CmdNumero" << QStringList{"", "", "1", "12345"} << 0;
        QTest::newRow("numero Z fuera de Latin-1")
            << "CmdNumero" << QStringList{"", "", "1\u20ac", "2"} << 0;
        QTest::newRow("un pedido que sale") << "CmdNumero" << QStringList{"", "", "1", "2"} << 1;
    }
    void soloSeAbreParaUnaTramaQueSale() {
        QFETCH(QString, boton);
        QFETCH(QStringList, campos);
        QFETCH(int, tramas);
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo)));
        EscribirCampos(v, campos);
        Aperturas aperturas(dispositivo);
        QVERIFY(aperturas.Vigila());
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, qPrintable(boton))->click();
        QCOMPARE(simulador.Tramas(), tramas);
        // A refused field: its one box, and the device was never opened.
        QCOMPARE(cerrador.cajas.size(), tramas > 0 ? 0 : 1);
        QCOMPARE(aperturas.Contar() > 0, tramas > 0);
        QVERIFY(!v.prf_port().PortOpen());
    }

    // The port a request uses is swapped at once when none runs, and after it
    // when one does; the old port is let go of, and one that cannot be made
    // leaves the old one in place.
    void cambioDePuerto() {
        // The old port goes with the swap: what was done to it is kept here.
        struct PuertoQueAnota final : PuertoFalso {
            std::vector<std::string>* anotadas = nullptr;
            ~PuertoQueAnota() override { *anotadas = operaciones; }
        };
        std::vector<std::string> alViejo;
        Fabrica fabrica;
        auto primero = std::make_unique<PuertoQueAnota>();
        primero->anotadas = &alViejo;
        PuertoImpresora puerto(fabrica.Funcion(), std::move(primero), "/dev/ttyS0",
                               OrigenPuerto::PorDefecto);
        QCOMPARE(puerto.DireccionElegida(), std::string("/dev/ttyS0"));
        QVERIFY(puerto.OrigenElegido() == OrigenPuerto::PorDefecto);

        puerto.Usar(*LeerDireccion("/dev/ttyUSB0"), false);
        QCOMPARE(alViejo, std::vector<std::string>{"Close"});
        QVERIFY(&puerto.prf_port() == fabrica.hechos.at("/dev/ttyUSB0"));
        QCOMPARE(puerto.Direccion(), std::string("/dev/ttyUSB0"));
        QVERIFY(puerto.OrigenElegido() == OrigenPuerto::Guardado);

        // During a request: the dialog shows the new one, the request keeps its own.
        PuertoSerie* enCurso = &puerto.prf_port();
        puerto.Usar(*LeerDireccion("tcp://127.0.0.1:4001"), true);
        QVERIFY(&puerto.prf_port() == enCurso);
        QCOMPARE(puerto.Direccion(), std::string("/dev/ttyUSB0"));
        QCOMPARE(puerto.DireccionElegida(), std::string("tcp://127.0.0.1:4001"));
        puerto.TomarPendiente();
        QVERIFY(&puerto.prf_port() == fabrica.hechos.at("tcp://127.0.0.1:4001"));
        QCOMPARE(puerto.Direccion(), std::string("tcp://127.0.0.1:4001"));
        puerto.TomarPendiente();
        QCOMPARE(fabrica.hechos.size(), std::size_t(2));

        fabrica.falla = true;
        PuertoSerie* antes = &puerto.prf_port();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 puerto.Usar(*LeerDireccion("/dev/ttyS1"), false));
        puerto.Usar(*LeerDireccion("/dev/ttyS1"), true);
        puerto.TomarPendiente();
        QVERIFY(&puerto.prf_port() == antes);
        QCOMPARE(puerto.Direccion(), std::string("tcp://127.0.0.1:4001"));
        QCOMPARE(puerto.DireccionElegida(), std::string("tcp://127.0.0.1:4001"));
    }

    // A saved choice that cannot work: no port, it says why, and the link finds
    // one that never opens and takes nothing; a port saved in the dialog then
    // takes its place, for the link too.
    void sinPuertoDiceElMotivo() {
        Fabrica fabrica;
        const QString motivo = QStringLiteral("el puerto guardado no sirve");
        PuertoImpresora puerto(fabrica.Funcion(), nullptr, "127.0.0.1:27001",
                               OrigenPuerto::Guardado, motivo);
        QVERIFY(!puerto.HayPuerto());
        QCOMPARE(puerto.ErrorElegido(), motivo);
        QCOMPARE(puerto.Error(), motivo);
        PuertoSerie& ausente = puerto.ParaEnlace().prf_port();
        QVERIFY(&puerto.prf_port() == &ausente);
        QVERIFY(!ausente.SetPortOpen(true).abierto);
        QVERIFY(!ausente.PortOpen());
        QVERIFY(!ausente.Output("x"));
        puerto.Liberar();
        puerto.Usar(*LeerDireccion("/dev/ttyS0"), false);
        QVERIFY(puerto.HayPuerto());
        QVERIFY(puerto.Error().isEmpty());
        QVERIFY(&puerto.ParaEnlace().prf_port() == fabrica.hechos.at("/dev/ttyS0"));
    }

    // "Ejecutar >" of Por Numeros applies the settings text and reopens the
    // port before its frame goes out, as Por Fechas does.
    void porNumerosReabreElPuertoAntesDeEnviar() {
        auto puerto = std::make_unique<PuertoFalso>();
        PuertoFalso& p = *puerto;
        p.alEscribir = [&p](const std::string& trama) {
            p.operaciones.push_back("Output");
            p.Programar(0, Trama(CuerpoRespuesta(trama)));
            p.Entregar(0);
        };
        FrmCotelor v(Componentes(std::move(puerto)));
        Control<QLineEdit>(v, "txtsetting")->setText("4800,e,7,2");
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        p.operaciones.clear();
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        // ...and lets go of it once the exchange is over.
        QCOMPARE(p.operaciones,
                 (std::vector<std::string>{"Settings", "Close", "Open", "Output", "Close"}));
        QCOMPARE(p.ajustes, std::string("4800,e,7,2"));
        QVERIFY(cerrador.cajas.isEmpty());
    }

    // The window starts holding nothing: the port is opened by a request.
    void abrirCommAplicaLosAjustes() {
        auto puerto = std::make_unique<PuertoFalso>();
        puerto->abierto = false;
        PuertoFalso& p = *puerto;
        FrmCotelor v(Componentes(std::move(puerto)));
        QVERIFY(p.operaciones.empty());
        QVERIFY(!p.abierto);
        Control<QLineEdit>(v, "txtsetting")->setText("4800,e,7,2");
        v.AbrirComm();
        QCOMPARE(p.ajustes, std::string("4800,e,7,2"));
        v.AbrirComm();
        QCOMPARE(p.operaciones,
                 (std::vector<std::string>{"Settings", "Open", "Settings", "Close", "Open"}));
    }

    // A port another program holds is not opened; before the boxes of the
    // failed exchange, one box says why, naming the port and the holder.
    void puertoDeOtroProgramaDiceQuienLoTiene() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        PuertoQt otroPrograma(dispositivo);
        QVERIFY(otroPrograma.SetPortOpen(true).abierto);
        ComponentesVentana c = Componentes(std::make_unique<PuertoQt>(dispositivo));
        c.direccionPuerto = dispositivo;
        FrmCotelor v(std::move(c));
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        QCOMPARE(simulador.Tramas(), 0);
        QCOMPARE(cerrador.cajas.size(), 5);
        QCOMPARE(cerrador.cajas[0].texto,
                 QStringLiteral("No se pudo abrir el puerto %1: en uso por el proceso %2 "
                                "(tst_puerto_ventana), este mismo programa.\nNo se envió nada a la "
                                "impresora.")
                     .arg(QString::fromStdString(dispositivo))
                     .arg(QCoreApplication::applicationPid()));
        QCOMPARE(cerrador.cajas[1].texto, QString::fromLatin1(kMsgErrorComunicacion));
        QCOMPARE(cerrador.cajas[3].texto, QString::fromLatin1(kMsgComandoIncorrecto));
    }

    // The billing program prints on the same port: an idle window holds
    // nothing, before and after a request, and a request of another program
    // meanwhile goes through.
    void ventanaQuietaNoRetieneElPuerto() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        int terminaciones = 0;
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo), &terminaciones));
        v.show();
        const auto otroPrograma = [&] {
            QProcess cli;
            cli.start(QStringLiteral(COTELOR_CLI),
                      {QStringLiteral("numeros"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("--puerto"), QString::fromStdString(dispositivo)});
            QVERIFY(cli.waitForFinished(30000));
            QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        };
        QVERIFY(!v.prf_port().PortOpen());
        otroPrograma();
        QCOMPARE(simulador.Tramas(), 1);

        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        QCOMPARE(simulador.Tramas(), 2);
        QVERIFY(cerrador.cajas.isEmpty());
        QVERIFY(!v.prf_port().PortOpen());
        QCOMPARE(ExaminarPuerto(*LeerDireccion(dispositivo)).estado, FalloApertura::Ninguno);
        otroPrograma();
        QCOMPARE(simulador.Tramas(), 3);

        v.close();
        QCOMPARE(terminaciones, 1);
    }

    // A saved choice that cannot work: the window opens, each request says
    // why in one box and sends nothing, and the Puerto dialog shows it broken.
    // The choice is read from a real file as the program reads it at start;
    // something that is not a file in its place is one more broken choice.
    void puertoGuardadoRotoNoEnviaNada_data() {
        QTest::addColumn<QByteArray>("contenido");  // null: a FIFO; empty: a folder
        QTest::addColumn<QString>("problema");
        QTest::newRow("direccion de red sin tcp://")
            << QByteArray("[CAJA2Puerto]\nPuerto=127.0.0.1:27001\n")
            << QStringLiteral("parece una dirección de red");
        QTest::newRow("tuberia con nombre")
            << QByteArray() << QStringLiteral("es una tubería con nombre (FIFO), no un archivo");
        QTest::newRow("carpeta") << QByteArray("")
                                 << QStringLiteral("es una carpeta, no un archivo");
    }
    void puertoGuardadoRotoNoEnviaNada() {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, problema);
        QTemporaryDir guardada;
        const QString archivo = QDir(guardada.path()).filePath(QLatin1String(kArchivoEleccion));
        if (contenido.isNull()) {
            QCOMPARE(mkfifo(QFile::encodeName(archivo).constData(), 0644), 0);
        } else if (contenido.isEmpty()) {
            QVERIFY(QDir().mkdir(archivo));
        } else {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenido);
        }
        const PuertoElegido elegido =
            ElegirPuerto(std::nullopt, EleccionPuerto({guardada.path()}, "caja2"));
        QVERIFY(!elegido.error.isEmpty());
        ComponentesVentana c = Componentes(nullptr);
        c.direccionPuerto = elegido.direccion;
        c.origenPuerto = elegido.origen;
        c.errorPuerto = elegido.error;
        QTemporaryDir eleccion;
        c.carpetasEleccion = QStringList{eleccion.path()};
        FrmCotelor v(std::move(c));
        Control<QLineEdit>(v, "TxtFields_2")->setText("1");
        Control<QLineEdit>(v, "TxtFields_3")->setText("2");
        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();
        QCOMPARE(cerrador.cajas.size(), 1);
        QVERIFY2(cerrador.cajas[0].texto.startsWith(
                     QStringLiteral("El puerto guardado para esta estación en %1 no sirve: ")
                         .arg(archivo)),
                 qPrintable(cerrador.cajas[0].texto));
        QVERIFY2(cerrador.cajas[0].texto.contains(problema), qPrintable(cerrador.cajas[0].texto));
        QVERIFY(cerrador.cajas[0].texto.endsWith(
            QStringLiteral("No se envió ningún comando a la impresora.")));
        QVERIFY(v.Enlace().UltimoEnvio().empty());

        v.AbrirDialogoPuerto();
        auto* dialogo = v.findChild<QDialog*>(QStringLiteral("FrmPuerto"));
        QVERIFY(dialogo != nullptr);
        QVERIFY(Control<QLabel>(*dialogo, "LblEnUso")
                    ->text()
                    .startsWith(QStringLiteral("No se puede usar")));
        QCOMPARE(Control<QLineEdit>(*dialogo, "TxtPuerto")->text(),
                 QString::fromStdString(elegido.direccion));
        dialogo->close();
    }

    // Closing the window lets go of a port a request left open.
    void cerrarLiberaElPuerto() {
        sim::SimuladorEnHilo simulador;
        const std::string dispositivo = simulador.Iniciar();
        QVERIFY(!dispositivo.empty());
        int terminaciones = 0;
        FrmCotelor v(Componentes(std::make_unique<PuertoQt>(dispositivo), &terminaciones));
        v.AbrirComm();
        QVERIFY(v.prf_port().PortOpen());
        v.show();
        v.close();
        QCOMPARE(terminaciones, 1);
        QVERIFY(!v.prf_port().PortOpen());
    }
};

QTEST_MAIN(PruebaPuertoVentana)
#include "tst_puerto_ventana.moc"
