// The port list: lock files, open files, stable names and reasons on trees of
// the test's own, then a real pseudo-terminal free, held and named by a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "ListaPuertos.h"
#include "PuertoQt.h"

namespace cotelor {
namespace {

struct CasoCandado {
    const char* nombre;
    QByteArray contenido;
    std::optional<Poseedor> esperado;
};

void PrintTo(const CasoCandado& c, std::ostream* os) {
    *os << c.nombre;
}

QByteArray Binario(qint32 pid) {
    return QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid);
}

class Candado : public ::testing::TestWithParam<CasoCandado> {};

TEST_P(Candado, SeLeeElProceso) {
    EXPECT_EQ(LeerCandado(GetParam().contenido), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Candado,
    ::testing::Values(CasoCandado{"UucpDiezCaracteres", "      4321\n", Poseedor{4321, {}}},
                      CasoCandado{"DeQt", "4321\nser2net\ncaja2\n", Poseedor{4321, "ser2net"}},
                      CasoCandado{"BinarioDeCuatroBytes", Binario(4321), Poseedor{4321, {}}},
                      CasoCandado{"CuatroDigitosSonTexto", "4321", Poseedor{4321, {}}},
                      CasoCandado{"Vacio", "", std::nullopt},
                      CasoCandado{"Basura", "abc\n", std::nullopt},
                      CasoCandado{"Cero", "0\n", std::nullopt}),
    [](const auto& p) { return std::string(p.param.nombre); });

TEST(Candado, NombresDelArchivo) {
    EXPECT_EQ(NombresCandado(QStringLiteral("/dev/ttyUSB0")), QStringList{"LCK..ttyUSB0"});
    EXPECT_EQ(NombresCandado(QStringLiteral("/dev/pts/3")), (QStringList{"LCK..3", "LCK..pts_3"}));
}

// A system of the test's own: a device file, a lock folder and a /proc with
// the processes that the case needs.
class Sistema {
  public:
    Sistema() {
        for (const char* c : {"dev", "locks", "proc"}) QDir(raiz_.path()).mkpath(c);
        QFile dispositivo(Dispositivo());
        dispositivo.open(QIODevice::WriteOnly);
    }
    QString Dispositivo() const { return raiz_.filePath(QStringLiteral("dev/ttyUSB0")); }
    QString Locks() const { return raiz_.filePath(QStringLiteral("locks")); }
    QString Proc() const { return raiz_.filePath(QStringLiteral("proc")); }
    void Proceso(qint64 pid, const char* nombre, bool conDispositivo) {
        const QString dir = QStringLiteral("%1/%2").arg(Proc()).arg(pid);
        QDir().mkpath(dir + QStringLiteral("/fd"));
        QFile comm(dir + QStringLiteral("/comm"));
        comm.open(QIODevice::WriteOnly);
        comm.write(QByteArray(nombre) + '\n');
        QFile::link(QStringLiteral("/dev/null"), dir + QStringLiteral("/fd/0"));
        if (conDispositivo) QFile::link(Dispositivo(), dir + QStringLiteral("/fd/5"));
    }
    void Candado(const QByteArray& contenido) {
        QFile f(Locks() + QStringLiteral("/LCK..ttyUSB0"));
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
    }

  private:
    QTemporaryDir raiz_;
};

TEST(Poseedor, PorCandadoDeUnProcesoVivoConSuNombreDelSistema) {
    Sistema s;
    s.Proceso(4321, "ser2net", false);
    s.Candado("4321\notro-nombre\ncaja2\n");
    EXPECT_EQ(PoseedorDe(s.Dispositivo(), {s.Locks()}, s.Proc()), (Poseedor{4321, "ser2net"}));
}

TEST(Poseedor, UnCandadoHuerfanoNoCuenta) {
    Sistema s;
    s.Proceso(10, "bash", false);
    s.Candado("      4321\n");
    EXPECT_EQ(PoseedorDe(s.Dispositivo(), {s.Locks()}, s.Proc()), std::nullopt);
}

TEST(Poseedor, PorArchivosAbiertosCuandoNoHayCandado) {
    Sistema s;
    s.Proceso(10, "bash", false);
    s.Proceso(777, "minicom", true);
    s.Candado("      4321\n");  // stale
    EXPECT_EQ(PoseedorDe(s.Dispositivo(), {s.Locks()}, s.Proc()), (Poseedor{777, "minicom"}));
}

TEST(RutasEstables, CadaEnlaceConSuDispositivo) {
    Sistema s;
    QTemporaryDir porId;
    ASSERT_TRUE(
        QFile::link(s.Dispositivo(), porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/no/existe"), porId.filePath("usb-desenchufado")));
    const auto rutas = RutasEstables(porId.path());
    ASSERT_EQ(rutas.size(), 1u);
    EXPECT_EQ(rutas.begin()->first, QFileInfo(s.Dispositivo()).canonicalFilePath());
    EXPECT_EQ(rutas.begin()->second, porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0"));
}

TEST(Motivos, DelNumeroDeError) {
    const std::pair<int, EstadoPuerto> tabla[] = {
        {EACCES, EstadoPuerto::Permiso}, {EPERM, EstadoPuerto::Permiso},
        {EBUSY, EstadoPuerto::EnUso},    {ENOENT, EstadoPuerto::Ausente},
        {ENXIO, EstadoPuerto::Ausente},  {ENODEV, EstadoPuerto::Ausente},
        {EIO, EstadoPuerto::Ausente},    {EINVAL, EstadoPuerto::Error}};
    for (const auto& [numero, estado] : tabla) EXPECT_EQ(EstadoDeErrno(numero), estado) << numero;
}

TEST(Motivos, EnPalabras) {
    InfoPuerto p;
    p.estado = EstadoPuerto::EnUso;
    p.poseedor = Poseedor{4321, "ser2net"};
    EXPECT_EQ(TextoEstado(p), "en uso por el proceso 4321 (ser2net)");
    p.poseedor = Poseedor{QCoreApplication::applicationPid(), "cotelor"};
    EXPECT_TRUE(TextoEstado(p).endsWith("este mismo programa")) << TextoEstado(p).toStdString();
    p.estado = EstadoPuerto::Permiso;
    p.grupo = "dialout";
    EXPECT_TRUE(TextoEstado(p).contains("grupo dialout")) << TextoEstado(p).toStdString();
    EXPECT_TRUE(TextoEstado(p).contains("usermod -aG dialout")) << TextoEstado(p).toStdString();
    p.grupo = "root";  // joining root is not the remedy
    EXPECT_TRUE(TextoEstado(p).contains("usermod -aG dialout")) << TextoEstado(p).toStdString();
    p.estado = EstadoPuerto::Ausente;
    EXPECT_EQ(TextoEstado(p), "no existe");
    p.estado = EstadoPuerto::Libre;
    EXPECT_EQ(TextoEstado(p), "libre");
}

// A real pseudo-terminal whose other end this test keeps.
class Pty {
  public:
    Pty() {
        maestro_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (maestro_ >= 0 && grantpt(maestro_) == 0 && unlockpt(maestro_) == 0)
            esclavo_ = QString::fromLocal8Bit(ptsname(maestro_));
    }
    ~Pty() {
        if (maestro_ >= 0) close(maestro_);
    }
    const QString& Esclavo() const { return esclavo_; }

  private:
    int maestro_ = -1;
    QString esclavo_;
};

TEST(ExaminarPuerto, LibreRetenidoYPorSuNombreEstable) {
    Pty pty;
    ASSERT_FALSE(pty.Esclavo().isEmpty());
    EXPECT_EQ(ExaminarPuerto(pty.Esclavo()).estado, EstadoPuerto::Libre);

    PuertoQt retenido(pty.Esclavo().toStdString());
    ASSERT_TRUE(retenido.SetPortOpen(true));
    QTemporaryDir porId;
    const QString estable = porId.filePath("usb-Marca_Adaptador_A1B2-if00-port0");
    ASSERT_TRUE(QFile::link(pty.Esclavo(), estable));
    for (const QString& nombre : {pty.Esclavo(), estable}) {
        const InfoPuerto info = ExaminarPuerto(nombre);
        EXPECT_EQ(info.estado, EstadoPuerto::EnUso) << nombre.toStdString();
        ASSERT_TRUE(info.poseedor.has_value());
        EXPECT_EQ(info.poseedor->pid, QCoreApplication::applicationPid());
        EXPECT_EQ(info.poseedor->nombre, "test_puertos");
    }
    // A second program naming the adapter by its stable name finds it taken.
    PuertoQt otro(estable.toStdString());
    EXPECT_FALSE(otro.SetPortOpen(true));
    EXPECT_EQ(otro.UltimoFallo(), FalloApertura::EnUso);

    retenido.SetPortOpen(false);
    EXPECT_EQ(ExaminarPuerto(estable).estado, EstadoPuerto::Libre);
    EXPECT_EQ(ExaminarPuerto(QStringLiteral("/dev/cotelor-lista-no-existe")).estado,
              EstadoPuerto::Ausente);
}

TEST(ListarPuertos, CadaPuertoConSuEstado) {
    // Whatever this machine has; each one examined, none left open.
    for (const InfoPuerto& p : ListarPuertos()) {
        EXPECT_FALSE(p.ruta.isEmpty());
        EXPECT_FALSE(TextoEstado(p).isEmpty());
    }
}

}  // namespace
}  // namespace cotelor
