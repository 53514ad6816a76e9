// The window asks for the report from a printer behind a TCP serial server: the
// test's own printer, or the one COTELOR_PRUEBA_IMPRESORA names (ser2net in
// front of the simulated printer, as scripts/windows.sh gives it to the
// Windows build under wine).

#include <QPushButton>
#include <QtTest>
#include <optional>

#include "Ayudas.h"
#include "platform/ports/Direcciones.h"
#include "support/PeerTcp.h"

using namespace cotelor;
using namespace cotelor::prueba;

class PruebaVentanaRed : public QObject {
    Q_OBJECT

  private slots:
    // By Z numbers, detailed: the frame goes out over the connection, the reply
    // is accepted, and no box is shown.
    void pideElInformePorTcp() {
        std::optional<PeerTcp> propia;
        std::string direccion = qEnvironmentVariable("COTELOR_PRUEBA_IMPRESORA").toStdString();
        if (direccion.empty()) {
            propia.emplace(PeerTcp::Modo::Responde);
            direccion = propia->Direccion();
        }
        FrmCotelor v(Componentes(CrearPuerto(*LeerDireccion(direccion))));
        EscribirCampos(v, {"", "", "1", "2"});

        CerradorDeCajas cerrador;
        Control<QPushButton>(v, "CmdNumero")->click();

        QCOMPARE(cerrador.cajas, QList<CajaVista>{});
        QVERIFY(v.Enlace().HuboRespuesta());
        const QByteArray trama = QByteArray::fromStdString(v.Enlace().UltimoEnvio());
        QCOMPARE(trama.mid(2, trama.indexOf('\x03') - 2), QByteArray(";\x1c"
                                                                     "1\x1c"
                                                                     "2\x1c"
                                                                     "D"));
        if (propia) QCOMPARE(propia->Tramas(), 1);
    }
};

QTEST_MAIN(PruebaVentanaRed)
#include "tst_ventana_red.moc"
