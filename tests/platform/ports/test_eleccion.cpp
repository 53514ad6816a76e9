// The workstation's saved port choice and the order in which a port is chosen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AbrirPuerto.h"
#include "Direcciones.h"
#include "EleccionPuerto.h"
#include "PuertoQt.h"
#include "PuertoTcp.h"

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

TEST(EleccionPuerto, LoGuardadoEsLoQueSeLeeYNadaMasCambia) {
    QTemporaryDir programa, usuario;
    const QString ini = programa.filePath(QStringLiteral("cn000pr.ini"));
    Escribir(ini, "[CAJA2Styles]\nStyles=2\n");
    const EleccionPuerto caja2({programa.path(), usuario.filePath(QStringLiteral("cotelor"))},
                               "caja2");
    EXPECT_EQ(caja2.Leer(), std::nullopt);

    const auto r = caja2.Guardar("tcp://127.0.0.1:4001");
    ASSERT_TRUE(r.guardado) << r.error.toStdString();
    EXPECT_EQ(r.archivo, programa.filePath(QLatin1String(kArchivoEleccion)));
    EXPECT_EQ(caja2.Leer(), "tcp://127.0.0.1:4001");
    EXPECT_EQ(Leer(r.archivo), "[CAJA2Puerto]\nPuerto=tcp://127.0.0.1:4001\n");
    // cn000pr.ini is not touched, and nothing else is left in the folder.
    EXPECT_EQ(Leer(ini), "[CAJA2Styles]\nStyles=2\n");
    EXPECT_EQ(QDir(programa.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("cn000pr.ini"), QLatin1String(kArchivoEleccion)}));

    // Another workstation sharing the folder keeps its own choice.
    const EleccionPuerto caja3({programa.path()}, "CAJA3");
    ASSERT_TRUE(caja3.Guardar("/dev/ttyUSB0").guardado);
    EXPECT_EQ(caja2.Leer(), "tcp://127.0.0.1:4001");
    EXPECT_EQ(caja3.Leer(), "/dev/ttyUSB0");
    ASSERT_TRUE(caja2.Guardar("/dev/ttyS1").guardado);
    EXPECT_EQ(caja2.Leer(), "/dev/ttyS1");
    EXPECT_EQ(caja3.Leer(), "/dev/ttyUSB0");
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
    EXPECT_EQ(eleccion.Leer(), "/dev/ttyUSB0");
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
    EXPECT_EQ(eleccion.Leer(), "/dev/ttyUSB0");

    const EleccionPuerto ninguna({noCarpeta, noCarpeta + QStringLiteral("/sub")}, "caja2");
    const auto fallo = ninguna.Guardar("/dev/ttyUSB0");
    EXPECT_FALSE(fallo.guardado);
    EXPECT_TRUE(fallo.error.contains(QLatin1String(kArchivoEleccion))) << fallo.error.toStdString();
    EXPECT_EQ(Leer(noCarpeta), "x");
}

TEST(EleccionPuerto, OrdenDeEleccion) {
    EXPECT_EQ(ElegirPuerto("/dev/ttyUSB3", "/dev/ttyUSB0").direccion, "/dev/ttyUSB3");
    EXPECT_EQ(ElegirPuerto("/dev/ttyUSB3", "/dev/ttyUSB0").origen, OrigenPuerto::Opcion);
    EXPECT_EQ(ElegirPuerto(std::nullopt, "/dev/ttyUSB0").direccion, "/dev/ttyUSB0");
    EXPECT_EQ(ElegirPuerto(std::nullopt, "/dev/ttyUSB0").origen, OrigenPuerto::Guardado);
    EXPECT_EQ(ElegirPuerto(std::nullopt, std::nullopt).direccion, DispositivoPorDefecto());
    EXPECT_EQ(ElegirPuerto(std::nullopt, std::nullopt).origen, OrigenPuerto::PorDefecto);
}

TEST(Direcciones, CadaDireccionDaSuPuerto) {
    EXPECT_NE(dynamic_cast<PuertoTcp*>(CrearPuerto("tcp://127.0.0.1:4001").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(CrearPuerto("/dev/serial/by-id/usb-x-if00").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(CrearPuerto("COM3").get()), nullptr);
    EXPECT_THROW(CrearPuerto("tcp://127.0.0.1"), std::invalid_argument);
    EXPECT_THROW(CrearPuerto(""), std::invalid_argument);
    EXPECT_EQ(ValidarDireccion("/dev/ttyUSB0"), "");
    EXPECT_NE(ValidarDireccion("tcp://:1").find("falta el equipo"), std::string::npos);
}

}  // namespace
}  // namespace cotelor
