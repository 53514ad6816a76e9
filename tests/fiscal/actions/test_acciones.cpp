// What the window and the command line both call: the port for a run, the
// search's candidates, and the connection check of one port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/actions/AccionesPuerto.h"
#include "platform/interfaces/Salidas.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

struct CasoCorrida {
    const char* nombre;
    std::optional<std::string> opcion;  // --puerto
    const char* guardado;               // this workstation's saved line; null: none
    // What comes back.
    int salida;
    OrigenPuerto origen;
    std::string direccion;  // as given or saved
    std::string nombrado;   // as the command line names it
    bool valor;             // an address to open
    const char* error;      // in errorOpcion or in the choice's error; empty: none
};

void PrintTo(const CasoCorrida& c, std::ostream* os) {
    *os << c.nombre;
}

class Corrida : public ::testing::TestWithParam<CasoCorrida> {};

TEST_P(Corrida, UnaEleccionParaCadaFrente) {
    const CasoCorrida& c = GetParam();
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    if (c.guardado != nullptr) {
        QFile f(carpeta.filePath(QLatin1String(kArchivoEleccion)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[CAJA2Puerto]\nPuerto=") + c.guardado + "\n");
    }
    const PuertoDeCorrida p =
        ElegirPuertoDeCorrida(c.opcion, EleccionPuerto({carpeta.path()}, "caja2"));
    EXPECT_EQ(p.Salida(), c.salida);
    EXPECT_EQ(p.elegido.origen, c.origen);
    EXPECT_EQ(p.elegido.direccion, c.direccion);
    EXPECT_EQ(p.nombre, c.nombrado);
    ASSERT_EQ(p.elegido.valor.has_value(), c.valor);
    if (c.valor) {
        EXPECT_EQ(p.elegido.valor->Texto(), c.nombrado);
    }
    const std::string error = p.errorOpcion + p.elegido.error.toStdString();
    if (std::string(c.error).empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Only a --puerto text that cannot be an address is a usage error.
    EXPECT_EQ(p.errorOpcion.empty(), c.salida != kSalidaUso);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Corrida,
    ::testing::Values(CasoCorrida{"OpcionCorta", "ttyS3", nullptr, 0, OrigenPuerto::Opcion, "ttyS3",
                                  "/dev/ttyS3", true, ""},
                      CasoCorrida{"OpcionDeRed", "tcp://127.0.0.1:4001", "/dev/ttyUSB0", 0,
                                  OrigenPuerto::Opcion, "tcp://127.0.0.1:4001",
                                  "tcp://127.0.0.1:4001", true, ""},
                      // Refused, it is still named, made absolute; the saved choice is not read.
                      CasoCorrida{"OpcionSinTcp", "equipo:4001", "127.0.0.1:27001", kSalidaUso,
                                  OrigenPuerto::Opcion, "equipo:4001", "/dev/equipo:4001", false,
                                  "tcp://equipo:4001"},
                      CasoCorrida{"Guardada", std::nullopt, "ttyUSB0", 0, OrigenPuerto::Guardado,
                                  "ttyUSB0", "/dev/ttyUSB0", true, ""},
                      CasoCorrida{"GuardadaRota", std::nullopt, "127.0.0.1:27001",
                                  kSalidaConfiguracion, OrigenPuerto::Guardado, "127.0.0.1:27001",
                                  "/dev/127.0.0.1:27001", false, "no sirve"},
                      CasoCorrida{"Ninguna", std::nullopt, nullptr, 0, OrigenPuerto::PorDefecto,
                                  DispositivoPorDefecto(), DispositivoPorDefecto(), true, ""}),
    [](const auto& p) { return std::string(p.param.nombre); });

TEST(Candidatos, LosRetenidosSeSalteanConSuMotivo) {
    InfoPuerto libre;
    libre.ruta = QStringLiteral("/dev/ttyUSB0");
    InfoPuerto tomado;
    tomado.ruta = QStringLiteral("/dev/ttyS0");
    tomado.estado = FalloApertura::EnUso;
    tomado.poseedor = PoseedorPuerto{1234, "ser2net", false};
    InfoPuerto ausente;
    ausente.ruta = QStringLiteral("/dev/ttyUSB9");
    ausente.estado = FalloApertura::Ausente;
    const std::vector<CandidatoBusqueda> c = CandidatosDeBusqueda({libre, tomado, ausente});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].puerto, "/dev/ttyUSB0");
    EXPECT_TRUE(c[0].libre);
    EXPECT_EQ(c[1].puerto, "/dev/ttyS0");
    EXPECT_FALSE(c[1].libre);
    EXPECT_EQ(c[1].motivo, TextoEstado(tomado).toStdString());
    EXPECT_NE(c[1].motivo.find("1234"), std::string::npos) << c[1].motivo;
    EXPECT_FALSE(c[2].libre);
    EXPECT_EQ(c[2].motivo, TextoEstado(ausente).toStdString());
}

// Named ports are examined by their address as read, in the order named; a
// name refused as an address is looked at as a device's all the same.
TEST(Candidatos, LosNombradosSeExaminanEnOrden) {
    const std::vector<InfoPuerto> p = PuertosParaBuscar({LeerDireccion("cotelor-no-existe-1"),
                                                         LeerDireccion("/dev/cotelor-no-existe-2"),
                                                         LeerDireccion("cotelor-no-existe:4001")});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].ruta, QStringLiteral("/dev/cotelor-no-existe-1"));
    EXPECT_EQ(p[0].estado, FalloApertura::Ausente);
    EXPECT_EQ(p[1].ruta, QStringLiteral("/dev/cotelor-no-existe-2"));
    EXPECT_EQ(p[2].ruta, QStringLiteral("/dev/cotelor-no-existe:4001"));
    EXPECT_EQ(p[2].estado, FalloApertura::Ausente);
}

// The check opens the port the link talks through, says how the open went
// before anything is sent, sends one status request and closes the port (the
// fake port starts open, so the open closes it first).
TEST(ProbarPuerto, AbreConsultaYCierra) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj + 0.2, Trama(CuerpoRespuesta(t)));
    };
    std::vector<std::string> antes;
    bool dicha = false;
    const PruebaPuerto p = ProbarPuerto(b.enlace, b.puerto, "19200,n,8,1", [&](const Apertura& a) {
        dicha = true;
        EXPECT_TRUE(a.abierto);
        EXPECT_TRUE(b.puerto.tramas.empty());
        antes = b.puerto.operaciones;
    });
    EXPECT_TRUE(dicha);
    EXPECT_EQ(antes, (std::vector<std::string>{"Settings", "Close", "Open"}));
    EXPECT_TRUE(p.apertura.abierto);
    EXPECT_EQ(b.puerto.ajustes, "19200,n,8,1");
    EXPECT_EQ(p.resultado.veredicto, VeredictoSondeo::Responde);
    EXPECT_EQ(b.puerto.tramas.size(), 1u);
    EXPECT_EQ(b.puerto.operaciones.back(), "Close");
    EXPECT_FALSE(b.puerto.abierto);
}

// A port that does not open is the check's verdict, with nothing sent.
TEST(ProbarPuerto, SiNoAbreNoSeEnviaNada) {
    Banco b;
    b.puerto.abrirFalla = true;
    bool dicha = false;
    const PruebaPuerto p = ProbarPuerto(b.enlace, b.puerto, "9600,n,8,1", [&](const Apertura& a) {
        dicha = true;
        EXPECT_FALSE(a.abierto);
    });
    EXPECT_TRUE(dicha);
    EXPECT_FALSE(p.apertura.abierto);
    EXPECT_EQ(p.resultado.veredicto, VeredictoSondeo::NoAbre);
    EXPECT_EQ(p.resultado.motivo, p.apertura.texto);
    EXPECT_TRUE(b.puerto.tramas.empty());
    EXPECT_EQ(b.puerto.operaciones, (std::vector<std::string>{"Settings", "Close", "Open"}));
}

// An audit request: the open (the action's own, or the front end's), what it
// came to told before the frame goes out, then the report asked for. A port
// that did not open still runs the command, which fails with nothing sent.
TEST(PedirAuditoria, AbreDiceYEnviaElInformePedido) {
    struct Fila {
        const char* nombre;
        bool porFechas;
        bool abreElFrente;  // the front end's own open instead of the action's
        bool abre;
        int comando;  // the frame's command byte; 0: none went out
    };
    const Fila filas[] = {
        {"fechas", true, false, true, 0x3A},
        {"numeros", false, false, true, 0x3B},
        {"apertura propia", true, true, true, 0x3A},
        {"no abre", false, false, false, 0},
    };
    for (const Fila& f : filas) {
        Banco b;
        b.puerto.abrirFalla = !f.abre;
        b.puerto.alEscribir = [&](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj + 0.2, Trama(CuerpoRespuesta(t)));
        };
        bool dicha = false;
        bool abrioElFrente = false;
        const auto alAbrir = [&](const Apertura& a) {
            dicha = true;
            EXPECT_EQ(a.abierto, f.abre) << f.nombre;
            EXPECT_TRUE(b.puerto.tramas.empty()) << f.nombre;
        };
        std::function<Apertura()> abrir;
        if (f.abreElFrente)
            abrir = [&] {
                abrioElFrente = true;
                return AbrirPuerto(b.enlace.Puerto(), "2400,n,8,1");
            };
        const PedidoHecho h = PedirAuditoria(
            b.enlace, "19200,n,8,1", {f.porFechas, "210301", "210331", "T"}, alAbrir, abrir);
        EXPECT_TRUE(dicha) << f.nombre;
        EXPECT_EQ(abrioElFrente, f.abreElFrente) << f.nombre;
        EXPECT_EQ(b.puerto.ajustes, f.abreElFrente ? "2400,n,8,1" : "19200,n,8,1") << f.nombre;
        EXPECT_EQ(h.apertura.abierto, f.abre) << f.nombre;
        EXPECT_EQ(h.resultado.aceptado, f.abre) << f.nombre;
        if (f.comando == 0) {
            EXPECT_TRUE(b.puerto.tramas.empty()) << f.nombre;
            EXPECT_EQ(h.resultado.motivo, MotivoFallo::EscrituraFallida) << f.nombre;
        } else {
            ASSERT_EQ(b.puerto.tramas.size(), 1u) << f.nombre;
            EXPECT_EQ(b.puerto.tramas[0][2], static_cast<char>(f.comando)) << f.nombre;
        }
    }
}

}  // namespace
}  // namespace cotelor::prueba
