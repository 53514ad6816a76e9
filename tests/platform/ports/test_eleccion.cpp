// The workstation's saved port choice and the order in which a port is chosen.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/network/PuertoTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/serial/PuertoQt.h"
#include "support/ComoOtroUsuario.h"
#include "support/SocketLocal.h"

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
    EXPECT_EQ(eleccion.Destino().archivo, QDir(usuario).filePath(QLatin1String(kArchivoEleccion)));
    EXPECT_TRUE(eleccion.Destino().paraEsteUsuario);
    ASSERT_TRUE(eleccion.Guardar("/dev/ttyUSB0").guardado);
    EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB0");
    EXPECT_FALSE(QFile::exists(QDir(programa).filePath(QLatin1String(kArchivoEleccion))));
}

// The machine's file may be shared by several workstations: one that holds
// no choice for this workstation does not hide the user's.
TEST(EleccionPuerto, ElArchivoDeLaMaquinaSinEstaEstacionNoTapaElDelUsuario) {
    QTemporaryDir maquina, usuario;
    const QString compartido = maquina.filePath(QLatin1String(kArchivoEleccion));
    Escribir(compartido, "[CAJA3Puerto]\nPuerto=COM2\n");
    Escribir(usuario.filePath(QLatin1String(kArchivoEleccion)), "[CAJA2Puerto]\nPuerto=COM1\n");
    const EleccionPuerto caja2({maquina.path(), usuario.path()}, "caja2");
    EXPECT_EQ(Leido(caja2), "COM1");
    EXPECT_EQ(caja2.Leer().archivo, usuario.filePath(QLatin1String(kArchivoEleccion)));
    // The machine's choice, once there, is read first.
    Escribir(compartido, "[CAJA3Puerto]\nPuerto=COM2\n[CAJA2Puerto]\nPuerto=COM4\n");
    EXPECT_EQ(Leido(caja2), "COM4");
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
    EXPECT_TRUE(r.paraEsteUsuario);
    const QString esArchivo =
        noCarpeta +
        QStringLiteral(" es un archivo y no una carpeta (bórrelo o cámbiele el nombre)");
    EXPECT_EQ(r.motivo, esArchivo);
    EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB0");

    const EleccionPuerto ninguna({noCarpeta, noCarpeta + QStringLiteral("/sub")}, "caja2");
    EXPECT_TRUE(ninguna.Destino().archivo.isEmpty());
    EXPECT_EQ(ninguna.Destino().motivo, esArchivo + QStringLiteral("; ") + esArchivo);
    const auto fallo = ninguna.Guardar("/dev/ttyUSB0");
    EXPECT_FALSE(fallo.guardado);
    EXPECT_EQ(fallo.error, esArchivo + QStringLiteral("; ") + esArchivo);
    EXPECT_EQ(Leer(noCarpeta), "x");

    // A folder where the file should be.
    QDir().mkpath(QDir(usuario).filePath(QStringLiteral("otra/") + kArchivoEleccion));
    const auto carpeta =
        EleccionPuerto({QDir(usuario).filePath(QStringLiteral("otra"))}, "caja2").Guardar("COM1");
    EXPECT_FALSE(carpeta.guardado);
    EXPECT_EQ(carpeta.error,
              QDir(usuario).filePath(QStringLiteral("otra/") + kArchivoEleccion) +
                  QStringLiteral(" es una carpeta y no un archivo (bórrela o cámbiele el nombre)"));
}

TEST(EleccionPuerto, OrdenDeEleccion) {
    QTemporaryDir carpeta;
    const EleccionPuerto sinNada({carpeta.path()}, "caja2");
    const auto elegido = [](const std::optional<std::string>& opcion, const EleccionPuerto& e) {
        const PuertoElegido p =
            ElegirPuerto(opcion ? std::optional(*LeerDireccion(*opcion)) : std::nullopt, e);
        // The address chosen can be used, and is the one named.
        EXPECT_TRUE(p.valor);
        if (p.valor) {
            EXPECT_EQ(p.valor->Escrito(), p.direccion);
        }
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
        EXPECT_FALSE(p.valor) << guardado;
        EXPECT_TRUE(ElegirPuerto(*LeerDireccion("/dev/ttyUSB3"), eleccion).error.isEmpty());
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

// Something that is not a file under the choice's name (in the machine's
// folder or the user's) is a broken choice like any other: named with what it
// is, never replaced by the first serial port nor by a choice found after it,
// never waited on (a FIFO nobody writes), and never written over by a save.
TEST(EleccionPuerto, LoQueNoEsUnArchivoEsUnaEleccionRota) {
    struct Caso {
        const char* nombre;
        std::function<bool(const QString&)> crear;
        const char* queEs;
    };
    const std::vector<Caso> casos = {
        {"fifo", [](const QString& r) { return mkfifo(QFile::encodeName(r), 0644) == 0; },
         "es una tubería con nombre (FIFO), no un archivo"},
        {"carpeta", [](const QString& r) { return QDir().mkpath(r); },
         "es una carpeta, no un archivo"},
        {"dispositivo", [](const QString& r) { return QFile::link("/dev/null", r); },
         "es un dispositivo, no un archivo"},
        {"socket", prueba::SocketEn, "es un socket, no un archivo"},
    };
    for (const Caso& c : casos) {
        for (const bool deLaMaquina : {true, false}) {
            QTemporaryDir maquina, usuario;
            const QString archivo = QDir(deLaMaquina ? maquina.path() : usuario.path())
                                        .filePath(QLatin1String(kArchivoEleccion));
            ASSERT_TRUE(c.crear(archivo)) << c.nombre;
            // A usable choice in the user's folder does not hide a broken one
            // of the machine's.
            if (deLaMaquina)
                Escribir(QDir(usuario.path()).filePath(QLatin1String(kArchivoEleccion)),
                         "[CAJA2Puerto]\nPuerto=/dev/ttyUSB0\n");
            const EleccionPuerto eleccion({maquina.path(), usuario.path()}, "caja2");
            const std::string caso = std::string(c.nombre) + (deLaMaquina ? " (máquina)" : "");
            const EleccionLeida leida = eleccion.Leer();
            EXPECT_EQ(leida.estado, EleccionLeida::Estado::Rota) << caso;
            EXPECT_EQ(leida.archivo, archivo) << caso;
            const PuertoElegido p = ElegirPuerto(std::nullopt, eleccion);
            EXPECT_TRUE(p.error.startsWith(
                QStringLiteral("El puerto guardado para esta estación en %1 no sirve: %2")
                    .arg(archivo, QString::fromUtf8(c.queEs))))
                << caso << ": " << p.error.toStdString();
            EXPECT_EQ(p.origen, OrigenPuerto::Guardado) << caso;
            EXPECT_NE(p.direccion, DispositivoPorDefecto()) << caso;
            EXPECT_NE(p.direccion, "/dev/ttyUSB0") << caso;
            const EleccionPuerto::Resultado r = eleccion.Guardar("/dev/ttyUSB1");
            EXPECT_FALSE(r.guardado) << caso;
            EXPECT_TRUE(r.error.contains(archivo)) << caso << ": " << r.error.toStdString();
            const QFileInfo despues(archivo);
            EXPECT_FALSE(despues.isFile() && !despues.isSymLink()) << caso;
        }
    }
}

// The folders of an installation, for a user who is not root: the machine's
// belongs to root and is readable by all; the user's home is his own, and his
// configuration folder is made by the first save.
struct Instalacion {
    QTemporaryDir raiz;
    QString maquina = raiz.filePath(QStringLiteral("etc/cotelor"));
    QString usuario = raiz.filePath(QStringLiteral("home/.config/cotelor"));
    QString archivoMaquina = QDir(maquina).filePath(QLatin1String(kArchivoEleccion));
    QString archivoUsuario = QDir(usuario).filePath(QLatin1String(kArchivoEleccion));

    Instalacion() {
        QDir().mkpath(maquina);
        QDir().mkpath(raiz.filePath(QStringLiteral("home")));
        if (chmod(raiz.path().toLocal8Bit().constData(), 0755) != 0) ADD_FAILURE() << "chmod";
        DarAlUsuario(raiz.filePath(QStringLiteral("home")));
    }
    // The machine's folder made the user's (he may write in it).
    void CarpetaDeLaMaquinaDelUsuario() const { DarAlUsuario(maquina); }
    static void DarAlUsuario(const QString& ruta) {
        if (chown(ruta.toLocal8Bit().constData(), prueba::ComoOtroUsuario::kNadie,
                  prueba::ComoOtroUsuario::kNingunGrupo) != 0)
            ADD_FAILURE() << "chown " << ruta.toStdString();
    }
};

// Where the machine's folder cannot take the choice, it is saved for this user
// and the result says where and why, in Spanish with what to do; where the
// machine's file already holds this workstation's choice, a save for the user
// would be read after it and change nothing, so it is refused and said so.
TEST(EleccionPuerto, UnUsuarioSinPermisoGuardaEnSuCarpeta) {
    if (geteuid() != 0) GTEST_SKIP() << "hace falta root para preparar las carpetas de otro";
    const QString sinPermiso = QStringLiteral(
        "no tiene permiso para escribir en la carpeta %1 (para guardarlo allí, abra el "
        "programa como administrador)");

    {  // The machine's folder is root's.
        Instalacion inst;
        const prueba::ComoOtroUsuario otro;
        if (!otro.Basta()) GTEST_SKIP() << "root no puede volverse otro usuario aquí";
        const EleccionPuerto eleccion({inst.maquina, inst.usuario}, "caja2");
        const EleccionPuerto::DestinoGuardado previsto = eleccion.Destino();
        EXPECT_EQ(previsto.archivo, inst.archivoUsuario);
        EXPECT_TRUE(previsto.paraEsteUsuario);
        EXPECT_EQ(previsto.motivo, sinPermiso.arg(inst.maquina));
        const auto r = eleccion.Guardar("/dev/ttyUSB0");
        ASSERT_TRUE(r.guardado) << r.error.toStdString();
        EXPECT_EQ(r.archivo, inst.archivoUsuario);
        EXPECT_TRUE(r.paraEsteUsuario);
        EXPECT_EQ(r.motivo, sinPermiso.arg(inst.maquina));
        EXPECT_EQ(eleccion.Leer().archivo, inst.archivoUsuario);
        EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB0");
        EXPECT_FALSE(QFile::exists(inst.archivoMaquina));
    }
    {  // The folder is his, but the machine's file (another workstation's) is root's.
        Instalacion inst;
        Escribir(inst.archivoMaquina, "[CAJA3Puerto]\nPuerto=COM2\n");
        inst.CarpetaDeLaMaquinaDelUsuario();
        const prueba::ComoOtroUsuario otro;
        const auto r = EleccionPuerto({inst.maquina, inst.usuario}, "caja2").Guardar("COM1");
        ASSERT_TRUE(r.guardado) << r.error.toStdString();
        EXPECT_EQ(r.archivo, inst.archivoUsuario);
        EXPECT_EQ(r.motivo, QStringLiteral("no tiene permiso para cambiar %1 (para cambiarlo, abra "
                                           "el programa como administrador)")
                                .arg(inst.archivoMaquina));
        EXPECT_EQ(Leer(inst.archivoMaquina), "[CAJA3Puerto]\nPuerto=COM2\n");
    }
    {  // This workstation's choice is the machine's.
        Instalacion inst;
        Escribir(inst.archivoMaquina, "[CAJA2Puerto]\nPuerto=COM1\n");
        const prueba::ComoOtroUsuario otro;
        const EleccionPuerto eleccion({inst.maquina, inst.usuario}, "caja2");
        const QString error =
            QStringLiteral(
                "el puerto de esta estación está guardado para toda la máquina en %1, "
                "y %2")
                .arg(inst.archivoMaquina, sinPermiso.arg(inst.maquina));
        EXPECT_TRUE(eleccion.Destino().archivo.isEmpty());
        EXPECT_EQ(eleccion.Destino().motivo, error);
        const auto r = eleccion.Guardar("/dev/ttyUSB0");
        EXPECT_FALSE(r.guardado);
        EXPECT_EQ(r.error, error);
        EXPECT_EQ(Leido(eleccion), "COM1");
        EXPECT_FALSE(QFile::exists(inst.archivoUsuario));
    }
}

// A save into `carpeta` made, in a child process with mounts of its own, a
// small memory disk that is full or read-only and holds a choice saved
// before. The error and then the file as left come back through a pipe;
// nullopt when this system does not let the child mount one.
std::optional<QString> GuardarEnDisco(const QString& carpeta, bool soloLectura) {
    int tubo[2];
    if (pipe(tubo) != 0) return std::nullopt;
    const QByteArray ruta = carpeta.toLocal8Bit();
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(tubo[0]);
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", ruta.constData(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        Escribir(carpeta + QLatin1String("/") + kArchivoEleccion, "[CAJA2Puerto]\nPuerto=COM1\n");
        if (soloLectura &&
            mount(nullptr, ruta.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(77);
        if (!soloLectura) {
            QFile relleno(carpeta + QStringLiteral("/relleno"));
            if (!relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) _exit(1);
            const QByteArray bloque(4096, 'x');
            while (relleno.write(bloque) == bloque.size()) {
            }
        }
        const QByteArray error = EleccionPuerto({carpeta}, "caja2").Guardar("COM3").error.toUtf8() +
                                 '\n' + Leer(carpeta + QLatin1String("/") + kArchivoEleccion);
        const bool escrito = write(tubo[1], error.constData(),
                                   static_cast<std::size_t>(error.size())) == error.size();
        _exit(escrito ? 0 : 1);
    }
    close(tubo[1]);
    QByteArray leido;
    char pedazo[512];
    for (ssize_t n; (n = read(tubo[0], pedazo, sizeof pedazo)) > 0;) leido.append(pedazo, n);
    close(tubo[0]);
    int estado = 0;
    waitpid(hijo, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) == 77) return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    return QString::fromUtf8(leido);
}

TEST(EleccionPuerto, UnDiscoLlenoOSoloDeLecturaSeDiceEnCastellano) {
    QTemporaryDir carpeta;
    const std::optional<QString> lleno = GuardarEnDisco(carpeta.path(), false);
    if (!lleno) GTEST_SKIP() << "este sistema no deja montar un disco en memoria (hace falta root)";
    // The choice saved before is still there, whole.
    const QString antes = QStringLiteral("\n[CAJA2Puerto]\nPuerto=COM1\n");
    EXPECT_EQ(
        lleno->toStdString(),
        QStringLiteral("el disco donde está %1 está lleno (libere espacio y vuelva a guardar)")
                .arg(carpeta.path())
                .toStdString() +
            antes.toStdString());
    EXPECT_EQ(GuardarEnDisco(carpeta.path(), true).value_or(QString()).toStdString(),
              QStringLiteral("el disco donde está %1 sólo se puede leer (pida que lo habiliten "
                             "para escribir)")
                      .arg(carpeta.path())
                      .toStdString() +
                  antes.toStdString());
}

// A saved value is one line. A line break would plant another workstation's
// section in a shared file; a control character, saved or found there, is
// refused the same way, naming the file when read.
TEST(EleccionPuerto, UnValorConUnCaracterDeControlNoSeGuardaNiSeUsa) {
    const std::pair<const char*, const char*> casos[] = {
        {"/dev/ttyS0\n[OTRAPuerto]\nPuerto=/dev/ttyS1", "un salto de línea"},
        {"tcp://127.0.0.1:4001\r\n", "un salto de línea"},
        {"/dev/tty\x1b[2JS0", "un carácter de control (U+001B)"},
        {"/dev/tty\x7fS0", "un carácter de control (U+007F)"},
        {"/dev/tty\u009bS0", "un carácter de control (U+009B)"},
        {"/dev/tty\tS0", "un carácter de control (U+0009)"},
    };
    for (const auto& [valor, que] : casos) {
        QTemporaryDir carpeta;
        const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
        const QByteArray antes = "[CAJA3Puerto]\nPuerto=COM2\n";
        Escribir(archivo, antes);
        const EleccionPuerto eleccion({carpeta.path()}, "caja2");
        const auto r = eleccion.Guardar(valor);
        EXPECT_FALSE(r.guardado) << valor;
        EXPECT_EQ(r.error.toStdString(), std::string("la dirección tiene ") + que +
                                             ", y se guarda en una sola línea (escríbala de "
                                             "nuevo, sin copiarla)");
        EXPECT_EQ(Leer(archivo), antes) << valor;

        // Written there by hand, it is a broken choice (a line break cannot
        // come back: the file's lines are read one by one).
        if (std::string(que) == "un salto de línea") continue;
        Escribir(archivo, QByteArray("[CAJA2Puerto]\nPuerto=") + valor + "\n");
        EXPECT_EQ(eleccion.Leer().estado, EleccionLeida::Estado::Rota) << valor;
        const PuertoElegido p = ElegirPuerto(std::nullopt, eleccion);
        EXPECT_EQ(p.error.toStdString(),
                  QStringLiteral("El puerto guardado para esta estación en %1 no sirve: la "
                                 "dirección guardada tiene %2")
                      .arg(archivo, QString::fromUtf8(que))
                      .toStdString());
    }
}

// An empty saved port is a broken choice, never the first serial port: the
// request stops naming the file, and a user's file after it is not read. A
// section without the key saves nothing and is passed over.
TEST(EleccionPuerto, UnPuertoGuardadoVacioEsUnaEleccionRota) {
    for (const char* linea : {"Puerto=", "Puerto=   ", "puerto = \"\"", "Puerto=\t"}) {
        QTemporaryDir maquina;
        QTemporaryDir usuario;
        const QString archivo = maquina.filePath(QLatin1String(kArchivoEleccion));
        Escribir(archivo, QByteArray("[CAJA2Puerto]\n") + linea + "\n");
        Escribir(usuario.filePath(QLatin1String(kArchivoEleccion)),
                 "[CAJA2Puerto]\nPuerto=/dev/ttyUSB1\n");
        const EleccionPuerto eleccion({maquina.path(), usuario.path()}, "caja2");
        const EleccionLeida leida = eleccion.Leer();
        EXPECT_EQ(leida.estado, EleccionLeida::Estado::Rota) << linea;
        EXPECT_EQ(leida.archivo, archivo) << linea;
        const PuertoElegido p = ElegirPuerto(std::nullopt, eleccion);
        EXPECT_EQ(p.direccion, "") << linea;
        EXPECT_EQ(p.error.toStdString(),
                  QStringLiteral("El puerto guardado para esta estación en %1 no sirve: la línea "
                                 "Puerto= está vacía (elija el puerto en el diálogo Puerto, o "
                                 "borre la línea para usar el primer puerto serie)")
                      .arg(archivo)
                      .toStdString())
            << linea;
        // Saving mends it where it is.
        EXPECT_EQ(eleccion.Destino().archivo, archivo);
    }
    QTemporaryDir maquina;
    QTemporaryDir usuario;
    Escribir(maquina.filePath(QLatin1String(kArchivoEleccion)), "[CAJA2Puerto]\n; nada\n");
    Escribir(usuario.filePath(QLatin1String(kArchivoEleccion)),
             "[CAJA2Puerto]\nPuerto=/dev/ttyUSB1\n");
    const PuertoElegido p =
        ElegirPuerto(std::nullopt, EleccionPuerto({maquina.path(), usuario.path()}, "caja2"));
    EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.direccion, "/dev/ttyUSB1");
}

// A pseudo-terminal's number changes with every session: /dev/pts/N is never
// saved, by any spelling of it, with the stable forms to use instead. A link
// to one is a name its program keeps, and is saved.
TEST(EleccionPuerto, UnPseudoTerminalNoSeGuardaUnEnlaceSi) {
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QLatin1String(kArchivoEleccion));
    const EleccionPuerto eleccion({carpeta.path()}, "caja2");
    for (const char* pty : {"/dev/pts/3", "/dev//pts/12", "/dev/./pts/0", " /dev/pts/3 "}) {
        const QString rechazo = EleccionPuerto::Rechazo(pty);
        EXPECT_TRUE(rechazo.contains(QStringLiteral("es un pseudo-terminal"))) << pty;
        for (const char* forma : {"/dev/serial/by-id/", "un enlace", "tcp://"})
            EXPECT_TRUE(rechazo.contains(QString::fromUtf8(forma))) << rechazo.toStdString();
        const EleccionPuerto::Resultado r = eleccion.Guardar(pty);
        EXPECT_FALSE(r.guardado) << pty;
        EXPECT_EQ(r.error, rechazo);
        EXPECT_FALSE(QFile::exists(archivo)) << pty;
    }
    const QString enlace = carpeta.filePath(QStringLiteral("impresora"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/3"), enlace));
    for (const QString& estable :
         {enlace, QStringLiteral("/dev/ttyS0"),
          QStringLiteral("/dev/serial/by-id/usb-A-if00-port0"),
          QStringLiteral("tcp://127.0.0.1:4001"), QStringLiteral("/dev/ptsX")})
        EXPECT_TRUE(EleccionPuerto::Rechazo(estable.toStdString()).isEmpty())
            << estable.toStdString();
    EXPECT_TRUE(eleccion.Guardar(enlace.toStdString()).guardado);
    EXPECT_EQ(eleccion.Leer().direccion, enlace.toStdString());
}

// Whatever the umask of whoever saves it, every user reads the machine's file;
// the user's own stays as his umask makes it.
TEST(EleccionPuerto, ElArchivoDeLaMaquinaLoLeenTodos) {
    const mode_t mascara = umask(077);
    QTemporaryDir raiz;
    const QString maquina = raiz.filePath(QStringLiteral("etc"));
    const QString usuario = raiz.filePath(QStringLiteral("usuario"));
    const auto modo = [](const QString& ruta) {
        struct stat datos {};
        return stat(ruta.toLocal8Bit().constData(), &datos) == 0 ? datos.st_mode & 07777 : 0u;
    };
    const EleccionPuerto eleccion({maquina, usuario}, "caja2");
    const auto nuevo = eleccion.Guardar("/dev/ttyUSB0");
    ASSERT_TRUE(nuevo.guardado) << nuevo.error.toStdString();
    ASSERT_FALSE(nuevo.paraEsteUsuario);
    EXPECT_EQ(modo(nuevo.archivo), 0644u);
    // One left unreadable by an earlier save is made readable again.
    chmod(nuevo.archivo.toLocal8Bit().constData(), 0600);
    ASSERT_TRUE(eleccion.Guardar("/dev/ttyUSB1").guardado);
    EXPECT_EQ(modo(nuevo.archivo), 0644u);

    // A file the administrator gave a group and a mode of its own (the
    // cashiers' group alone reads it) keeps them when root saves again.
    if (geteuid() == 0) {
        const QByteArray ruta = QFile::encodeName(nuevo.archivo);
        ASSERT_EQ(chown(ruta.constData(), 0, prueba::ComoOtroUsuario::kNingunGrupo), 0);
        ASSERT_EQ(chmod(ruta.constData(), 0640), 0);
        ASSERT_TRUE(eleccion.Guardar("/dev/ttyUSB2").guardado);
        struct stat datos {};
        ASSERT_EQ(stat(ruta.constData(), &datos), 0);
        EXPECT_EQ(datos.st_mode & 07777, 0640u);
        EXPECT_EQ(datos.st_gid, prueba::ComoOtroUsuario::kNingunGrupo);
        EXPECT_EQ(Leido(eleccion), "/dev/ttyUSB2");
    }

    // A file where the machine's folder should be: the save goes to the user.
    QTemporaryDir otra;
    const QString noCarpeta = otra.filePath(QStringLiteral("etc"));
    Escribir(noCarpeta, "");
    const auto propio = EleccionPuerto({noCarpeta, usuario}, "caja3").Guardar("/dev/ttyS0");
    umask(mascara);
    ASSERT_TRUE(propio.guardado) << propio.error.toStdString();
    ASSERT_TRUE(propio.paraEsteUsuario);
    EXPECT_EQ(modo(propio.archivo), 0600u);
}

TEST(Direcciones, CadaDireccionDaSuPuerto) {
    const auto crear = [](const std::string& texto) { return CrearPuerto(*LeerDireccion(texto)); };
    EXPECT_NE(dynamic_cast<PuertoTcp*>(crear("tcp://127.0.0.1:4001").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(crear("/dev/serial/by-id/usb-x-if00").get()), nullptr);
    EXPECT_NE(dynamic_cast<PuertoQt*>(crear("COM3").get()), nullptr);
    // A text refused when read makes no port.
    EXPECT_THROW(crear("tcp://127.0.0.1"), std::invalid_argument);
    EXPECT_THROW(crear(""), std::invalid_argument);
    EXPECT_EQ(LeerDireccion("").error, "Falta el dispositivo o la dirección del puerto");
    EXPECT_EQ(LeerDireccion("/dev/ttyUSB0").error, "");
    EXPECT_EQ(LeerDireccion("ttyS0").error, "");
    EXPECT_NE(LeerDireccion("tcp://:1").error.find("falta el equipo"), std::string::npos);
    // A network address without its scheme would be taken for a device that
    // never opens: the form to use is named.
    for (const char* red : {"127.0.0.1:27001", "impresora.local:4001", "[::1]:4001"}) {
        const LecturaDireccion l = LeerDireccion(red);
        EXPECT_FALSE(l) << red;
        EXPECT_NE(l.error.find(std::string("tcp://") + red), std::string::npos) << red;
    }
    // A short name means the device under /dev, as the port list names it; a
    // relative path is taken from the current folder; as written, it stays.
    EXPECT_EQ(LeerDireccion("ttyS0")->Texto(), "/dev/ttyS0");
    EXPECT_EQ(LeerDireccion("ttyS0")->Escrito(), "ttyS0");
    EXPECT_EQ(LeerDireccion("/dev/ttyUSB0")->Texto(), "/dev/ttyUSB0");
    EXPECT_EQ(
        LeerDireccion("./ttyUSB9")->Texto(),
        QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("ttyUSB9"))).toStdString());
    EXPECT_FALSE(LeerDireccion("/dev/ttyUSB0")->EsRed());
    // A network address is parsed once into its host and port, and named as
    // written.
    const LecturaDireccion tcp = LeerDireccion("tcp://127.0.0.1:4001");
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->Texto(), "tcp://127.0.0.1:4001");
    ASSERT_TRUE(tcp->Red());
    EXPECT_EQ(*tcp->Red(), (DireccionTcp{"127.0.0.1", 4001}));
    // A text refused is still named as the command line names it.
    EXPECT_EQ(LeerDireccion("equipo:4001").nombre, "/dev/equipo:4001");
}

}  // namespace
}  // namespace cotelor
