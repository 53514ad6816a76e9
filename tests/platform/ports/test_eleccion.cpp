// The workstation's saved port choice and the order in which a port is chosen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/network/PuertoTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/serial/PuertoQt.h"
#include "support/ComoOtroUsuario.h"

namespace cotelor {
namespace {

struct CasoIni {
    const char* nombre;
    const char* antes;
    const char* despues;
};

void PrintTo(const CasoIni& c, std::ostream* os) {
    *os << c.nombre;
}

class FijarIni : public ::testing::TestWithParam<CasoIni> {};

TEST_P(FijarIni, CambiaSoloLaClaveDeLaSeccion) {
    const CasoIni& c = GetParam();
    EXPECT_EQ(FijarEnIni(QString::fromUtf8(c.antes), QStringLiteral("CAJA2Puerto"),
                         QStringLiteral("Puerto"), QStringLiteral("/dev/ttyUSB1")),
              QString::fromUtf8(c.despues));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FijarIni,
    ::testing::Values(
        CasoIni{"ArchivoNuevo", "", "[CAJA2Puerto]\nPuerto=/dev/ttyUSB1\n"},
        CasoIni{
            "ReemplazaEnSuLugar",
            "; puerto de la caja\n[caja2puerto]\n; el de siempre\npuerto = COM1\nOtra=1\n",
            "; puerto de la caja\n[caja2puerto]\n; el de siempre\nPuerto=/dev/ttyUSB1\nOtra=1\n"},
        CasoIni{"AgregaAlFinalDeSuSeccion", "[CAJA2Puerto]\nOtra=1\n\n[CAJA3Puerto]\nPuerto=COM2\n",
                "[CAJA2Puerto]\nOtra=1\nPuerto=/dev/ttyUSB1\n\n[CAJA3Puerto]\nPuerto=COM2\n"},
        CasoIni{"OtraEstacionQuedaIntacta", "[CAJA3Puerto]\nPuerto=COM2",
                "[CAJA3Puerto]\nPuerto=COM2\n\n[CAJA2Puerto]\nPuerto=/dev/ttyUSB1\n"},
        CasoIni{"LaMismaClaveEnOtraSeccionNoCuenta", "[CAJA3Puerto]\nPuerto=COM2\n[CAJA2Puerto]\n",
                "[CAJA3Puerto]\nPuerto=COM2\n[CAJA2Puerto]\nPuerto=/dev/ttyUSB1\n"},
        CasoIni{"ClaveComentadaNoCuenta", "[CAJA2Puerto]\n;Puerto=COM1\n",
                "[CAJA2Puerto]\n;Puerto=COM1\nPuerto=/dev/ttyUSB1\n"},
        CasoIni{"FinesDeLineaDeWindows", "; uno\r\n[CAJA2Puerto]\r\nPuerto=COM1\r\n",
                "; uno\r\n[CAJA2Puerto]\r\nPuerto=/dev/ttyUSB1\r\n"}),
    [](const auto& p) { return std::string(p.param.nombre); });

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The saved address, when there is a usable one.
std::optional<std::string> Leido(const EleccionPuerto& eleccion) {
    const EleccionLeida leida = eleccion.Leer();
    if (leida.estado != EleccionLeida::Estado::Valida) return std::nullopt;
    return leida.direccion;
}

TEST(EleccionPuerto, LoGuardadoEsLoQueSeLeeYNadaMasCambia) {
    QTemporaryDir programa, usuario;
    const QString ini = programa.filePath(QStringLiteral("cn000pr.ini"));
    Escribir(ini, "[CAJA2Styles]\nStyles=2\n");
    const EleccionPuerto caja2({programa.path(), usuario.filePath(QStringLiteral("cotelor"))},
                               "caja2");
    EXPECT_EQ(Leido(caja2), std::nullopt);

    const auto r = caja2.Guardar("tcp://127.0.0.1:4001");
    ASSERT_TRUE(r.guardado) << r.error.toStdString();
    EXPECT_EQ(r.archivo, programa.filePath(QLatin1String(kArchivoEleccion)));
    EXPECT_EQ(Leido(caja2), "tcp://127.0.0.1:4001");
    EXPECT_EQ(Leer(r.archivo), "[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4001\n");
    // cn000pr.ini is not touched, and nothing else is left in the folder.
    EXPECT_EQ(Leer(ini), "[CAJA2Styles]\nStyles=2\n");
    EXPECT_EQ(QDir(programa.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("cn000pr.ini"), QLatin1String(kArchivoEleccion)}));

    // Another workstation sharing the folder keeps its own choice.
    const EleccionPuerto caja3({programa.path()}, "CAJA3");
    ASSERT_TRUE(caja3.Guardar("/dev/ttyUSB0").guardado);
    EXPECT_EQ(Leido(caja2), "tcp://127.0.0.1:4001");
    EXPECT_EQ(Leido(caja3), "/dev/ttyUSB0");
    ASSERT_TRUE(caja2.Guardar("/dev/ttyS1").guardado);
    EXPECT_EQ(Leido(caja2), "/dev/ttyS1");
    EXPECT_EQ(Leido(caja3), "/dev/ttyUSB0");
}

TEST(EleccionPuerto, SeGuardaDondeSeLeeLaProximaVez) {
    QTemporaryDir raiz;
    const QString programa = raiz.filePath(QStringLiteral("programa"));
    const QString usuario = raiz.filePath(QStringLiteral("config/cotelor"));
    QDir().mkpath(programa);
    // The user's file is the one read while the program folder has none, so a
    // save goes there even though the program folder is writable.
    Escribir(QDir(usuario).filePath(QLatin1String(kArchivoEleccion)),
             "[CAJA2Puerto]\nPuerto=COM1\n");
    const EleccionPuerto eleccion({programa, usuario}, "caja2");
    EXPECT_EQ(eleccion.Destino(), QDir(usuario).filePath(QLatin1String(kArchivoEleccion)));
    ASSERT_TRUE(eleccion.Guardar("/dev/ttyUSB0").guardado);
    EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB0");
    EXPECT_FALSE(QFile::exists(QDir(programa).filePath(QLatin1String(kArchivoEleccion))));
}

TEST(EleccionPuerto, UnaCarpetaQueNoAdmiteElArchivoSeSaltea) {
    QTemporaryDir raiz;
    // A plain file where the program folder would be: nothing can be made in it.
    const QString noCarpeta = raiz.filePath(QStringLiteral("archivo"));
    Escribir(noCarpeta, "x");
    const QString usuario = raiz.filePath(QStringLiteral("config/cotelor"));
    const EleccionPuerto eleccion({noCarpeta, usuario}, "caja2");
    const auto r = eleccion.Guardar("/dev/ttyUSB0");
    ASSERT_TRUE(r.guardado) << r.error.toStdString();
    EXPECT_EQ(r.archivo, QDir(usuario).filePath(QLatin1String(kArchivoEleccion)));
    EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB0");

    const EleccionPuerto ninguna({noCarpeta, noCarpeta + QStringLiteral("/sub")}, "caja2");
    const auto fallo = ninguna.Guardar("/dev/ttyUSB0");
    EXPECT_FALSE(fallo.guardado);
    EXPECT_TRUE(fallo.error.contains(QLatin1String(kArchivoEleccion))) << fallo.error.toStdString();
    EXPECT_EQ(Leer(noCarpeta), "x");
}

TEST(EleccionPuerto, OrdenDeEleccion) {
    QTemporaryDir carpeta;
    const EleccionPuerto sinNada({carpeta.path()}, "caja2");
    const auto elegido = [](const std::optional<std::string>& opcion, const EleccionPuerto& e) {
        const PuertoElegido p = ElegirPuerto(opcion, e);
        EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        return std::pair{p.direccion, p.origen};
    };
    EXPECT_EQ(elegido(std::nullopt, sinNada),
              std::pair(DispositivoPorDefecto(), OrigenPuerto::PorDefecto));
    ASSERT_TRUE(sinNada.Guardar("/dev/ttyUSB0").guardado);
    EXPECT_EQ(elegido(std::nullopt, sinNada),
              std::pair(std::string("/dev/ttyUSB0"), OrigenPuerto::Guardado));
    EXPECT_EQ(elegido("/dev/ttyUSB3", sinNada),
              std::pair(std::string("/dev/ttyUSB3"), OrigenPuerto::Opcion));
}

// A saved choice that cannot work is never replaced by a guess: the choice
// comes back as an error naming the file, with the text as saved.
TEST(EleccionPuerto, UnaEleccionRotaNoSeReemplazaPorOtroPuerto) {
    for (const char* guardado : {"tcp://127.0.0.1", "127.0.0.1:27001", "tcp://equipo:99999"}) {
        QTemporaryDir carpeta;
        const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
        Escribir(archivo, QByteArray("[CAJA2Puerto]\nPuerto=") + guardado + "\n");
        const EleccionPuerto eleccion({carpeta.path()}, "caja2");
        EXPECT_EQ(eleccion.Leer().estado, EleccionLeida::Estado::Rota) << guardado;
        const PuertoElegido p = ElegirPuerto(std::nullopt, eleccion);
        EXPECT_EQ(p.direccion, guardado);
        EXPECT_EQ(p.origen, OrigenPuerto::Guardado);
        EXPECT_TRUE(p.error.contains(archivo)) << p.error.toStdString();
        // --puerto does not read the saved choice at all.
        EXPECT_TRUE(ElegirPuerto("/dev/ttyUSB3", eleccion).error.isEmpty());
    }
}

TEST(EleccionPuerto, UnArchivoQueNoSePuedeLeerEsUnaEleccionRota) {
    QTemporaryDir carpeta;
    QFile(carpeta.path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ExeOther);
    const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
    Escribir(archivo, "[CAJA2Puerto]\nPuerto=/dev/ttyUSB0\n");
    QFile(archivo).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    prueba::ComoOtroUsuario usuario;
    if (!usuario.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
    const PuertoElegido p = ElegirPuerto(std::nullopt, EleccionPuerto({carpeta.path()}, "caja2"));
    EXPECT_TRUE(p.error.contains(QStringLiteral("permiso denegado"))) << p.error.toStdString();
    EXPECT_NE(p.direccion, DispositivoPorDefecto());
}

TEST(Direcciones, CadaDireccionDaSuPuerto) {
    EXPECT_NE(dynamic_cast<PuertoTcp*>(CrearPuerto("tcp://127.0.0.1:4001").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(CrearPuerto("/dev/serial/by-id/usb-x-if00").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(CrearPuerto("COM3").get()), nullptr);
    EXPECT_THROW(CrearPuerto("tcp://127.0.0.1"), std::invalid_argument);
    EXPECT_THROW(CrearPuerto(""), std::invalid_argument);
    EXPECT_EQ(ValidarDireccion("/dev/ttyUSB0"), "");
    EXPECT_EQ(ValidarDireccion("ttyS0"), "");
    EXPECT_NE(ValidarDireccion("tcp://:1").find("falta el equipo"), std::string::npos);
    // A network address without its scheme would be taken for a device that
    // never opens: the form to use is named.
    for (const char* red : {"127.0.0.1:27001", "impresora.local:4001", "[::1]:4001"})
        EXPECT_NE(ValidarDireccion(red).find(std::string("tcp://") + red), std::string::npos)
            << red;
    // A short name means the device under /dev, as the port list names it.
    EXPECT_EQ(RutaDelDispositivo("ttyS0"), "/dev/ttyS0");
    EXPECT_EQ(RutaDelDispositivo("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(RutaDelDispositivo("tcp://127.0.0.1:4001"), "tcp://127.0.0.1:4001");
}

}  // namespace
}  // namespace cotelor
