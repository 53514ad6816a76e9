#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/serial/PuertoQt.h"
#include "support/Falsos.h"
#include "support/Pty.h"

namespace cotelor::prueba {
namespace {

struct CasoPaso {
    const char* nombre;
    bool abierto;
    const char* falla;
    std::vector<std::string> esperado;
    bool abre;  // what the value says
};

void PrintTo(const CasoPaso& c, std::ostream* os) {
    *os << c.nombre;
}

class AbrirPuertoPasos : public ::testing::TestWithParam<CasoPaso> {};

// A step that throws does not keep the next ones from being tried, and its words
// are in the value, not swallowed.
TEST_P(AbrirPuertoPasos, CadaPasoSeIntentaYLaFallaQuedaEnElValor) {
    const CasoPaso& c = GetParam();
    PuertoAnotador puerto(c.abierto, c.falla);
    Apertura a;
    EXPECT_NO_THROW(a = AbrirPuerto(puerto, "9600,n,8,1"));
    EXPECT_EQ(puerto.operaciones, c.esperado);
    EXPECT_EQ(a.abierto, c.abre);
    if (*c.falla == '\0') {
        EXPECT_TRUE(a.detalle.empty()) << a.detalle;
    } else {
        EXPECT_NE(a.detalle.find(c.falla), std::string::npos) << a.detalle;
    }
    if (!c.abre) {
        EXPECT_EQ(a.fallo, FalloApertura::Otro);
        EXPECT_FALSE(a.texto.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AbrirPuertoPasos,
    ::testing::Values(
        CasoPaso{"Cerrado", false, "", {"Settings 9600,n,8,1", "Abrir"}, true},
        CasoPaso{"Abierto", true, "", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}, true},
        CasoPaso{
            "AjustesFallan", true, "Settings", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}, true},
        CasoPaso{"EstadoIlegible", true, "PortOpen", {"Settings 9600,n,8,1", "Abrir"}, true},
        CasoPaso{"CierreFalla", true, "Cerrar", {"Settings 9600,n,8,1", "Cerrar", "Abrir"}, true},
        CasoPaso{"AperturaFalla", false, "Abrir", {"Settings 9600,n,8,1", "Abrir"}, false}),
    [](const auto& p) { return std::string(p.param.nombre); });

// A port whose steps fail as a case says: each step may throw its own words,
// and the open may fail with or without saying why.
class PuertoDePasos : public PuertoSerie {
  public:
    std::string fallaAjustes, fallaCierre, fallaApertura;  // thrown when not empty
    MotivoApertura motivo;                                 // a failed open's own
    bool Settings(const std::string&) override {
        if (!fallaAjustes.empty()) throw std::runtime_error(fallaAjustes);
        return true;
    }
    bool PortOpen() const override { return true; }
    ResultadoApertura SetPortOpen(bool abrir) override {
        if (!abrir && !fallaCierre.empty()) throw std::runtime_error(fallaCierre);
        if (abrir && !fallaApertura.empty()) throw std::runtime_error(fallaApertura);
        return abrir ? ResultadoApertura::Fallido(motivo) : ResultadoApertura{};
    }
    int InBufferCount() override { return 0; }
    std::string Input() override { return {}; }
    bool Output(const std::string&) override { return false; }
    void EsperarEntrada(Segundos) override {}
};

struct CasoFallida {
    const char* nombre;
    std::string fallaAjustes, fallaCierre, fallaApertura;
    MotivoApertura motivo;
    FalloApertura fallo;
    std::vector<std::string> enElDetalle;
};

void PrintTo(const CasoFallida& c, std::ostream* os) {
    *os << c.nombre;
}

class AperturaFallida : public ::testing::TestWithParam<CasoFallida> {};

// An open that failed is a failed open, even when the port does not say why
// (never "free", never a reason of nothing), and the words of every step that
// failed on the way there stay in the value beside the open's own.
TEST_P(AperturaFallida, DiceQueFallaYConservaLasPalabrasDeCadaPaso) {
    const CasoFallida& c = GetParam();
    PuertoDePasos puerto;
    puerto.fallaAjustes = c.fallaAjustes;
    puerto.fallaCierre = c.fallaCierre;
    puerto.fallaApertura = c.fallaApertura;
    puerto.motivo = c.motivo;
    const Apertura a = AbrirPuerto(puerto, "9600,n,8,1");
    EXPECT_FALSE(a.abierto);
    EXPECT_EQ(a.fallo, c.fallo);
    EXPECT_NE(a.fallo, FalloApertura::Ninguno);
    EXPECT_FALSE(a.texto.empty());
    for (const std::string& palabras : c.enElDetalle)
        EXPECT_NE(a.detalle.find(palabras), std::string::npos)
            << "falta «" << palabras << "» en: " << a.detalle;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AperturaFallida,
    ::testing::Values(
        CasoFallida{"SinDecirPorQue", "", "", "", {}, FalloApertura::Otro, {}},
        CasoFallida{"SinDecirPorQueTrasOtrasFallas",
                    "ajustes que no entran",
                    "cierre que no cierra",
                    "",
                    {},
                    FalloApertura::Otro,
                    {"ajustes: ajustes que no entran", "cierre: cierre que no cierra"}},
        CasoFallida{"ConSuMotivoTrasOtrasFallas",
                    "ajustes que no entran",
                    "cierre que no cierra",
                    "",
                    {FalloApertura::Permiso, std::nullopt, "permiso denegado", "Permission denied"},
                    FalloApertura::Permiso,
                    {"ajustes: ajustes que no entran", "cierre: cierre que no cierra",
                     "Permission denied"}},
        CasoFallida{"LaAperturaLanzaTrasOtrasFallas",
                    "ajustes que no entran",
                    "cierre que no cierra",
                    "componente roto",
                    {},
                    FalloApertura::Otro,
                    {"ajustes: ajustes que no entran", "cierre: cierre que no cierra",
                     "apertura: componente roto"}}),
    [](const auto& p) { return std::string(p.param.nombre); });

// Words of the system's or the library's own that must never be in the Spanish
// text of a reason; they belong in `detalle`.
bool TieneIngles(const std::string& texto) {
    for (const char* palabra : {"No such", "file or directory", "refused", "Connection", "Host",
                                "not found", "Permission", "error while", "Name or service",
                                "not known", "Inappropriate", "ioctl", "Unknown", "Temporary"})
        if (texto.find(palabra) != std::string::npos) return true;
    return false;
}

struct CasoReal {
    const char* nombre;
    // Sets up the thing and gives the address to open; what must stay alive
    // (a pseudo-terminal, the port that holds it) goes into `vivos`.
    std::function<std::string(std::vector<std::shared_ptr<void>>& vivos)> preparar;
    FalloApertura fallo;
    bool conPoseedor;
    bool conDetalle;
};

// The open hands back each reason as a value, against real things.
TEST(AbrirPuertoReal, CadaMotivoVuelveComoValorEnCastellanoConLasPalabrasDelSistemaAparte) {
    const std::vector<CasoReal> casos = {
        {"falta", [](auto&) { return std::string("/dev/cotelor-no-existe-este-puerto"); },
         FalloApertura::Ausente, false, true},
        {"tomado",
         [](auto& vivos) {
             auto pty = std::make_shared<Pty>();
             auto otro = std::make_shared<PuertoQt>(pty->Esclavo());
             const ResultadoApertura r = otro->SetPortOpen(true);
             EXPECT_TRUE(r.abierto) << r.texto;
             vivos.push_back(pty);
             vivos.push_back(otro);
             return pty->Esclavo();
         },
         FalloApertura::EnUso, true, false},
        {"archivo",
         [](auto& vivos) {
             auto archivo = std::make_shared<QTemporaryFile>();
             EXPECT_TRUE(archivo->open());
             vivos.push_back(archivo);
             return archivo->fileName().toStdString();
         },
         FalloApertura::NoEsPuerto, false, false},  // told by its kind, not by an error
        {"rechazado",
         [](auto&) {
             QTcpServer libre;
             EXPECT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
             return "tcp://127.0.0.1:" + std::to_string(libre.serverPort());
         },
         FalloApertura::ConexionRechazada, false, true},
        {"equipo desconocido",
         [](auto&) { return std::string("tcp://cotelor-no-hay.invalid:4001"); },
         FalloApertura::EquipoDesconocido, false, true},
    };
    for (const CasoReal& c : casos) {
        std::vector<std::shared_ptr<void>> vivos;
        const std::string direccion = c.preparar(vivos);
        std::unique_ptr<PuertoSerie> puerto = CrearPuerto(*LeerDireccion(direccion));
        const Apertura a = AbrirPuerto(*puerto, "9600,n,8,1");
        EXPECT_FALSE(a.abierto) << c.nombre;
        EXPECT_FALSE(puerto->PortOpen()) << c.nombre;
        EXPECT_EQ(a.fallo, c.fallo) << c.nombre << ": " << a.texto;
        EXPECT_EQ(a.poseedor.has_value(), c.conPoseedor) << c.nombre << ": " << a.texto;
        if (c.conPoseedor) {
            EXPECT_EQ(a.poseedor->pid, QCoreApplication::applicationPid());
        }
        EXPECT_FALSE(a.texto.empty()) << c.nombre;
        EXPECT_FALSE(TieneIngles(a.texto)) << c.nombre << ": " << a.texto;
        EXPECT_EQ(!a.detalle.empty(), c.conDetalle) << c.nombre << ": " << a.detalle;
    }
}

// What each reason is called in Spanish, by the text a device's state or a
// network failure gives: never the library's words.
TEST(AbrirPuertoReal, NingunMotivoDeUnDispositivoLlevaPalabrasDelSistemaEnSuTexto) {
    for (FalloApertura fallo :
         {FalloApertura::Ninguno, FalloApertura::Ausente, FalloApertura::EnUso,
          FalloApertura::Permiso, FalloApertura::NoEsPuerto, FalloApertura::Otro}) {
        Tenencia t;
        t.estado = fallo;
        t.detalle = QStringLiteral("No such file or directory");
        t.remedio = QStringLiteral("agregue el usuario al grupo dialout");
        const std::string texto = TextoEstado(t).toStdString();
        EXPECT_FALSE(texto.empty()) << static_cast<int>(fallo);
        EXPECT_FALSE(TieneIngles(texto)) << static_cast<int>(fallo) << ": " << texto;
    }
}

}  // namespace
}  // namespace cotelor::prueba
