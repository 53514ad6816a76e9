#pragma once

// A real program that calls itself by a name of the test's choosing (its
// argv[0], as `exec -a` sets it) and holds a device with an flock, as picocom
// does: what the port checks read from /proc about another program.

#include <QProcess>
#include <QString>

namespace cotelor::prueba {

// A name that markup or a terminal would obey: an image as large as a
// screen, and the escape that clears one. No '/', since the check names a
// program by the last part of its path.
inline const QString kNombreHostil =
    QStringLiteral("<img width=3000 height=3000><h1>caja\x1b[2J\x1b]0;titulo\x07");

class ProgramaConNombre {
  public:
    // flock(1) keeps the lock itself (-o: not its child), and its child waits
    // on our stdin: closing it ends both.
    ProgramaConNombre(const QString& nombre, const QString& dispositivo) {
        proceso_.start(QStringLiteral("/bin/bash"),
                       {QStringLiteral("-c"),
                        QStringLiteral("exec -a \"$0\" flock -o \"$1\" sh -c 'echo listo; read x'"),
                        nombre, dispositivo});
    }
    ~ProgramaConNombre() {
        proceso_.closeWriteChannel();
        if (!proceso_.waitForFinished(5000)) proceso_.kill();
        proceso_.waitForFinished(5000);
    }
    ProgramaConNombre(const ProgramaConNombre&) = delete;
    ProgramaConNombre& operator=(const ProgramaConNombre&) = delete;

    // True once the device is held (the child speaks only after the lock).
    bool Listo() {
        return proceso_.waitForStarted(5000) && proceso_.waitForReadyRead(5000) &&
               proceso_.readAll().startsWith("listo");
    }
    qint64 Pid() const { return proceso_.processId(); }

  private:
    QProcess proceso_;
};

}  // namespace cotelor::prueba
