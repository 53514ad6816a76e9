// Where a POSIX system keeps the user's folder, and the program's own files
// read back from it: only a regular file, never waiting on what is not one.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/desktop/ArchivoPropio.h"
#include "platform/desktop/LectorIni.h"
#include "support/SocketLocal.h"

namespace cotelor {
namespace {

// XDG_CONFIG_HOME must be an absolute path; a relative one is ignored, as if
// it were not set: the user's folder is ~/.config, never one under wherever the
// program was started.
TEST(LectorIni, UnXdgConfigHomeRelativoNoCuenta) {
    const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
    const bool habia = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    QTemporaryDir absoluta;
    const std::vector<std::pair<QByteArray, QString>> casos = {
        {"relativa/conf", QDir::homePath() + "/.config/cotelor"},
        {"conf", QDir::homePath() + "/.config/cotelor"},
        {absoluta.path().toUtf8(), absoluta.path() + "/cotelor"},
    };
    for (const auto& [valor, esperada] : casos) {
        qputenv("XDG_CONFIG_HOME", valor);
        EXPECT_EQ(CarpetasDeConfiguracion("/etc/cotelor", "/opt/cotelor").join(" | ").toStdString(),
                  ("/etc/cotelor | " + esperada).toStdString())
            << valor.toStdString();
    }
    if (habia)
        qputenv("XDG_CONFIG_HOME", antes);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

struct CasoPropio {
    const char* nombre;
    // Makes the thing at the path; false when it could not be made.
    std::function<bool(const QString&)> crear;
    ArchivoLeido::Estado estado;
    const char* queEs;
};

// The program's own files are read only when they are regular files: a FIFO
// (which no one writes, so an open or a read would wait for good), a folder, a
// device or a socket in their place is told by what it is, at once.
TEST(ArchivoPropio, SoloUnArchivoComunSeLeeYNadaEspera) {
    const std::vector<CasoPropio> casos = {
        {"archivo",
         [](const QString& r) {
             QFile f(r);
             return f.open(QIODevice::WriteOnly) && f.write("[A]\nB=1\n") == 8;
         },
         ArchivoLeido::Estado::Leido, ""},
        {"nada", [](const QString&) { return true; }, ArchivoLeido::Estado::Ausente, ""},
        {"enlace roto", [](const QString& r) { return QFile::link(r + ".no-hay", r); },
         ArchivoLeido::Estado::Ausente, ""},
        {"fifo", [](const QString& r) { return mkfifo(QFile::encodeName(r), 0644) == 0; },
         ArchivoLeido::Estado::NoEsArchivo, "una tubería con nombre (FIFO)"},
        {"enlace a una fifo",
         [](const QString& r) {
             return mkfifo(QFile::encodeName(r + ".fifo"), 0644) == 0 &&
                    QFile::link(r + ".fifo", r);
         },
         ArchivoLeido::Estado::NoEsArchivo, "una tubería con nombre (FIFO)"},
        {"carpeta", [](const QString& r) { return QDir().mkdir(r); },
         ArchivoLeido::Estado::NoEsArchivo, "una carpeta"},
        {"dispositivo", [](const QString& r) { return QFile::link("/dev/zero", r); },
         ArchivoLeido::Estado::NoEsArchivo, "un dispositivo"},
        {"socket", prueba::SocketEn, ArchivoLeido::Estado::NoEsArchivo, "un socket"},
    };
    for (const CasoPropio& c : casos) {
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath("cn000pr.ini");
        ASSERT_TRUE(c.crear(ruta)) << c.nombre;
        QElapsedTimer reloj;
        reloj.start();
        const ArchivoLeido a = LeerArchivoPropio(ruta);
        EXPECT_LT(reloj.elapsed(), 2000) << c.nombre;
        EXPECT_EQ(a.estado, c.estado) << c.nombre;
        EXPECT_EQ(a.queEs, QString::fromUtf8(c.queEs)) << c.nombre;
        if (c.estado == ArchivoLeido::Estado::Leido) {
            EXPECT_EQ(a.contenido, "[A]\nB=1\n") << c.nombre;
            EXPECT_EQ(LeerArchivoPropio(ruta, 4).contenido, "[A]\n") << c.nombre;
        }
        // The reader of INI files gives the default for all but a file.
        EXPECT_EQ(
            LectorIni(QStringList()).LeerIni(ruta.toStdString(), "A", "B", QStringLiteral("def")),
            c.estado == ArchivoLeido::Estado::Leido ? "1" : "def")
            << c.nombre;
    }
}

}  // namespace
}  // namespace cotelor
