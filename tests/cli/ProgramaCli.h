#pragma once

// cotelor-cli run as a user runs it: its own process, the C locale.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <string>

namespace cotelor {

struct Salida {
    int codigo = -1;  // -1: did not end on its own within the time
    std::string out;
    std::string err;
    qint64 ms = 0;
};

inline void Preparar(QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(COTELOR_CLI));
}

// Waits for a started program (at most 30 s) and collects what it wrote.
inline Salida Terminar(QProcess& p, const QElapsedTimer& t) {
    Salida s;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.ms = t.elapsed();
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = p.readAllStandardOutput().toStdString();
    s.err = p.readAllStandardError().toStdString();
    return s;
}

// What a temporary file of the in-process program got; the file is closed.
inline std::string Contenido(std::FILE* f) {
    std::string texto;
    std::rewind(f);
    char bufer[4096];
    for (std::size_t n; (n = std::fread(bufer, 1, sizeof bufer, f)) > 0;) texto.append(bufer, n);
    std::fclose(f);
    return texto;
}

inline Salida Correr(const QStringList& args) {
    QProcess p;
    Preparar(p);
    p.setArguments(args);
    QElapsedTimer t;
    t.start();
    p.start();
    return Terminar(p, t);
}

}  // namespace cotelor
