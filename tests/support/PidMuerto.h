#pragma once

#include <QProcess>

namespace cotelor::prueba {

// The pid of a process that has just ended: what a lock file left by a program
// that crashed or was killed names.
inline qint64 PidMuerto() {
    QProcess muerto;
    muerto.start(QStringLiteral("true"));
    if (!muerto.waitForStarted()) return 0;
    const qint64 pid = muerto.processId();
    muerto.waitForFinished();
    return pid;
}

}  // namespace cotelor::prueba
