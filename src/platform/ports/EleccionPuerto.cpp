#include "platform/ports/EleccionPuerto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVariant>

#include "platform/desktop/LectorIni.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

namespace {

constexpr const char* kClave = "Puerto";

// Whether a folder can take a new file: it is writable, or it can be made.
bool SePuedeEscribirEn(const QString& carpeta) {
    QFileInfo info(carpeta);
    while (!info.exists()) {
        const QString padre = info.absolutePath();
        if (padre == info.absoluteFilePath()) return false;
        info = QFileInfo(padre);
    }
    return info.isDir() && info.isWritable();
}

}  // namespace

QStringList CarpetasDeLaEstacion() {
    QString programa = QCoreApplication::applicationDirPath();
    // Installed, the window lives in its own folder apart from bin; in the build
    // tree and in a portable copy the programs sit side by side.
    const QDir aparte(programa + QStringLiteral("/") +
                      QStringLiteral(COTELOR_CARPETA_VENTANA_DESDE_BIN));
    if (!QFileInfo::exists(programa + QStringLiteral("/cotelor")) &&
        !QFileInfo::exists(programa + QStringLiteral("/cotelor.exe")) && aparte.exists())
        programa = aparte.absolutePath();
    QStringList carpetas{programa};
    const QString usuario = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!usuario.isEmpty()) carpetas << usuario + QStringLiteral("/cotelor");
    return carpetas;
}

EleccionPuerto::EleccionPuerto(QStringList carpetas, const std::string& identidad)
    : carpetas_(std::move(carpetas)),
      seccion_(QString::fromStdString(identidad).toUpper() + QLatin1String(kClave)) {}

EleccionLeida EleccionPuerto::Leer() const {
    EleccionLeida leida;
    leida.archivo = LectorIni(carpetas_).Ubicar(QLatin1String(kArchivoEleccion));
    if (leida.archivo.isEmpty()) return leida;
    if (QFile archivo(leida.archivo); !archivo.open(QIODevice::ReadOnly)) {
        leida.estado = EleccionLeida::Estado::Rota;
        leida.problema = QFileInfo(leida.archivo).isReadable()
                             ? QStringLiteral("no se puede leer el archivo")
                             : QStringLiteral("no se puede leer el archivo: permiso denegado");
        return leida;
    }
    leida.direccion = LectorIni(carpetas_).LeerIni(leida.archivo.toStdString(),
                                                   seccion_.toStdString(), kClave, QString());
    if (leida.direccion.empty()) return leida;
    if (const std::string error = ValidarDireccion(leida.direccion); !error.empty()) {
        leida.estado = EleccionLeida::Estado::Rota;
        leida.problema = QString::fromStdString(error);
        return leida;
    }
    leida.estado = EleccionLeida::Estado::Valida;
    return leida;
}

QString EleccionPuerto::Destino() const {
    const QString leido = LectorIni(carpetas_).Ubicar(QLatin1String(kArchivoEleccion));
    if (!leido.isEmpty()) return leido;
    for (const QString& carpeta : carpetas_)
        if (SePuedeEscribirEn(carpeta))
            return QDir(carpeta).filePath(QLatin1String(kArchivoEleccion));
    return {};
}

EleccionPuerto::Resultado EleccionPuerto::Guardar(const std::string& direccion) const {
    Resultado r;
    r.archivo = Destino();
    if (r.archivo.isEmpty()) {
        r.error = QStringLiteral("ninguna de las carpetas (%1) admite el archivo %2")
                      .arg(carpetas_.join(QStringLiteral(", ")), QLatin1String(kArchivoEleccion));
        return r;
    }

    // The file is read the way LectorIni reads it, and written back in the same
    // encoding, so the bytes of the other sections do not change.
    QByteArray anterior;
    if (QFile actual(r.archivo); actual.exists()) {
        if (!actual.open(QIODevice::ReadOnly)) {
            r.error = QStringLiteral("no se pudo leer %1: %2").arg(r.archivo, actual.errorString());
            return r;
        }
        anterior = actual.readAll();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(anterior);
    const bool latin1 = utf8.hasError();
    if (latin1) texto = QString::fromLatin1(anterior);
    const QString nuevo =
        FijarEnIni(texto, seccion_, QLatin1String(kClave), QString::fromStdString(direccion));
    const QByteArray bytes = latin1 ? nuevo.toLatin1() : nuevo.toUtf8();

    if (!QDir().mkpath(QFileInfo(r.archivo).absolutePath())) {
        r.error = QStringLiteral("no se pudo crear la carpeta %1")
                      .arg(QFileInfo(r.archivo).absolutePath());
        return r;
    }
    QSaveFile archivo(r.archivo);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() ||
        !archivo.commit()) {
        r.error =
            QStringLiteral("no se pudo escribir %1: %2").arg(r.archivo, archivo.errorString());
        return r;
    }
    r.guardado = true;
    return r;
}

QString FijarEnIni(const QString& texto, const QString& seccion, const QString& clave,
                   const QString& valor) {
    const QString fin =
        texto.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // split() leaves an empty last piece after a final line end; it is put back
    // by the join below.
    const bool finalConSalto = texto.isEmpty() || texto.endsWith(QLatin1Char('\n'));
    if (finalConSalto) lineas.removeLast();
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);

    const QString nuevaLinea = clave + QLatin1Char('=') + valor;
    qsizetype inicio = -1;      // the section's header line
    qsizetype ultimaUtil = -1;  // last non-blank line inside the section
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QString l = lineas[i].trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            if (inicio >= 0) break;  // past our section
            const qsizetype cierre = l.indexOf(QLatin1Char(']'));
            const QString titulo = l.mid(1, cierre < 0 ? -1 : cierre - 1).trimmed();
            if (titulo.compare(seccion, Qt::CaseInsensitive) == 0) inicio = ultimaUtil = i;
            continue;
        }
        if (inicio < 0) continue;
        if (!l.isEmpty() && !l.startsWith(QLatin1Char(';'))) {
            const qsizetype igual = l.indexOf(QLatin1Char('='));
            if (igual >= 0 && l.left(igual).trimmed().compare(clave, Qt::CaseInsensitive) == 0) {
                lineas[i] = nuevaLinea;
                return lineas.join(fin) + (finalConSalto ? fin : QString());
            }
        }
        if (!l.isEmpty()) ultimaUtil = i;
    }
    if (inicio >= 0) {
        lineas.insert(ultimaUtil + 1, nuevaLinea);
    } else {
        if (!lineas.isEmpty() && !lineas.back().trimmed().isEmpty()) lineas << QString();
        lineas << QLatin1Char('[') + seccion + QLatin1Char(']') << nuevaLinea;
    }
    return lineas.join(fin) + fin;
}

PuertoElegido ElegirPuerto(const std::optional<std::string>& opcion,
                           const EleccionPuerto& eleccion) {
    if (opcion) return {*opcion, OrigenPuerto::Opcion, {}};
    const EleccionLeida guardada = eleccion.Leer();
    switch (guardada.estado) {
        case EleccionLeida::Estado::Valida:
            return {guardada.direccion, OrigenPuerto::Guardado, {}};
        case EleccionLeida::Estado::Rota:
            return {guardada.direccion, OrigenPuerto::Guardado,
                    QStringLiteral("el puerto guardado para esta estación en %1 no sirve: %2")
                        .arg(guardada.archivo, guardada.problema)};
        case EleccionLeida::Estado::Ninguna:
            break;
    }
    return {DispositivoPorDefecto(), OrigenPuerto::PorDefecto, {}};
}

QString TextoOrigen(OrigenPuerto origen) {
    switch (origen) {
        case OrigenPuerto::Opcion:
            return QStringLiteral("dado al iniciar el programa");
        case OrigenPuerto::Guardado:
            return QStringLiteral("elegido en esta estación");
        case OrigenPuerto::PorDefecto:
            break;
    }
    return QStringLiteral("primer puerto serie, porque no se eligió ninguno");
}

}  // namespace cotelor
