#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace cotelor::prueba {

// A name of a pseudo-terminal that a workstation may save: a link in
// `carpeta` to it, as cotelor-simulador --enlace gives one. The pty's own
// name (/dev/pts/N) changes with every session and is refused. Empty when
// the link cannot be made.
inline std::string NombreEstable(const QTemporaryDir& carpeta, const std::string& pty,
                                 const QString& nombre = QStringLiteral("impresora")) {
    const QString enlace = carpeta.filePath(nombre);
    if (!QFile::link(QString::fromStdString(pty), enlace)) return {};
    return enlace.toStdString();
}

}  // namespace cotelor::prueba
