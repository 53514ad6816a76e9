#include "platform/ports/EleccionPuerto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#include <optional>

#include "platform/desktop/ArchivoPropio.h"
#include "platform/desktop/LectorIni.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"

namespace cotelor {

namespace {

constexpr const char* kClave = "Puerto";

// The folder itself, or the nearest one above it that exists (where a mkpath
// would start).
QFileInfo PrimeraExistente(const QString& carpeta) {
    QFileInfo info(carpeta);
    while (!info.exists()) {
        const QString padre = info.absolutePath();
        if (padre == info.absoluteFilePath()) break;
        info = QFileInfo(padre);
    }
    return info;
}

// Why `archivo` cannot be written, as far as can be seen before trying, in
// Spanish with what to do about it; empty when nothing is in the way.
QString Impedimento(const QString& archivo) {
    const QFileInfo info(archivo);
    const QFileInfo carpeta = PrimeraExistente(info.absolutePath());
    if (!carpeta.isDir())
        return QStringLiteral("%1 es un archivo y no una carpeta (bórrelo o cámbiele el nombre)")
            .arg(carpeta.absoluteFilePath());
    if (info.isDir())
        return QStringLiteral("%1 es una carpeta y no un archivo (bórrela o cámbiele el nombre)")
            .arg(archivo);
    if (QStorageInfo(carpeta.absoluteFilePath()).isReadOnly())
        return QStringLiteral(
                   "el disco donde está %1 sólo se puede leer (pida que lo habiliten "
                   "para escribir)")
            .arg(carpeta.absoluteFilePath());
    // The file is written aside in its folder and renamed over the old one.
    if (!carpeta.isWritable())
        return QStringLiteral(
                   "no tiene permiso para escribir en la carpeta %1 (para guardarlo "
                   "allí, abra el programa como administrador)")
            .arg(carpeta.absoluteFilePath());
    if (info.exists() && !info.isWritable())
        return QStringLiteral(
                   "no tiene permiso para cambiar %1 (para cambiarlo, abra el "
                   "programa como administrador)")
            .arg(archivo);
    return {};
}

// Why a write of `bytes` bytes to `archivo` failed, once it has: what the system
// says in its own words is never shown, only what can be seen of the cause.
QString PorQueFallo(const QString& archivo, qint64 bytes) {
    if (QString impedimento = Impedimento(archivo); !impedimento.isEmpty()) return impedimento;
    const QFileInfo carpeta = PrimeraExistente(QFileInfo(archivo).absolutePath());
    // A file system hands out whole blocks: less than one to spare is full.
    constexpr qint64 kBloque = 4096;
    const QStorageInfo disco(carpeta.absoluteFilePath());
    if (disco.isValid() && disco.bytesAvailable() < bytes + kBloque)
        return QStringLiteral(
                   "el disco donde está %1 está lleno (libere espacio y vuelva a "
                   "guardar)")
            .arg(carpeta.absoluteFilePath());
    return QStringLiteral("el sistema no dejó escribir %1 (revise el disco y vuelva a guardar)")
        .arg(archivo);
}

// The first control character of a value (C0, DEL, C1) in words, or empty. A
// saved value is one line: a line break in a port's name would plant a line,
// or a section of another workstation, in the file.
QString CaracterDeControl(const std::string& valor) {
    for (const QChar c : QString::fromStdString(valor)) {
        if (c.category() != QChar::Other_Control) continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return QStringLiteral("un salto de línea");
        return QStringLiteral("un carácter de control (U+%1)")
            .arg(QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    }
    return {};
}

// The file of the first folder that holds a choice for `seccion`, with the
// text saved there. One that cannot be read stops the search, since it may
// hold one, and so does something that is not a file under its name (a FIFO,
// a folder): it is no choice, and a guess in its place could be anyone's port.
struct Hallada {
    qsizetype carpeta = 0;
    QString archivo;
    ArchivoLeido::Estado estado = ArchivoLeido::Estado::Leido;
    QString queEs;         // NoEsArchivo: what it is
    bool permiso = false;  // Ilegible: for want of permission
    std::string direccion;
    bool legible() const { return estado == ArchivoLeido::Estado::Leido; }
};

// A saved choice that cannot be read, as a problem of the choice read...
QString NoSeLee(const Hallada& h) {
    if (h.estado == ArchivoLeido::Estado::NoEsArchivo)
        return QStringLiteral("es %1, no un archivo (bórrelo o cámbiele el nombre)").arg(h.queEs);
    return h.permiso ? QStringLiteral("no se puede leer el archivo: permiso denegado")
                     : QStringLiteral("no se puede leer el archivo");
}

// ...and as the reason a save cannot keep what the file holds.
QString NoSePuedeConservar(const Hallada& h) {
    if (h.estado == ArchivoLeido::Estado::NoEsArchivo) {
        if (QString impedimento = Impedimento(h.archivo); !impedimento.isEmpty())
            return impedimento;
        return QStringLiteral("%1 es %2 y no un archivo (bórrelo o cámbiele el nombre)")
            .arg(h.archivo, h.queEs);
    }
    return h.permiso ? QStringLiteral(
                           "no tiene permiso para leer %1 (para cambiarlo, abra el programa "
                           "como administrador)")
                           .arg(h.archivo)
                     : QStringLiteral(
                           "no se puede leer %1 para conservar lo que ya guarda (revise el "
                           "disco y vuelva a guardar)")
                           .arg(h.archivo);
}

std::optional<Hallada> Buscar(const QStringList& carpetas, const QString& seccion) {
    for (qsizetype i = 0; i < carpetas.size(); ++i) {
        const QString archivo = QDir(carpetas[i]).filePath(QLatin1String(kArchivoEleccion));
        const ArchivoLeido leido = LeerArchivoPropio(archivo);
        if (leido.estado == ArchivoLeido::Estado::Ausente) continue;
        if (leido.estado != ArchivoLeido::Estado::Leido)
            return Hallada{i, archivo, leido.estado, leido.queEs, leido.permiso, {}};
        // A value read is one line, so a missing key is told from an empty one,
        // and an empty one is a broken choice.
        if (std::optional<QString> direccion =
                ValorIni(leido.contenido, seccion, QLatin1String(kClave)))
            return Hallada{i, archivo, leido.estado, {}, false, direccion->toStdString()};
    }
    return std::nullopt;
}

// Writes the address under `seccion` of `archivo`, keeping the rest of the
// file. Empty when done, else why not (Spanish).
QString Escribir(const QString& archivo, const QString& seccion, const std::string& direccion,
                 bool deLaMaquina) {
    if (QString impedimento = Impedimento(archivo); !impedimento.isEmpty()) return impedimento;

    // The file is read the way LectorIni reads it, and written back in the same
    // encoding, so the bytes of the other sections do not change.
    QByteArray anterior;
    const ArchivoLeido actual = LeerArchivoPropio(archivo);
    const bool existia = actual.estado != ArchivoLeido::Estado::Ausente;
    if (existia) {
        if (actual.estado != ArchivoLeido::Estado::Leido)
            return NoSePuedeConservar(
                Hallada{0, archivo, actual.estado, actual.queEs, actual.permiso, {}});
        anterior = actual.contenido;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(anterior);
    const bool latin1 = utf8.hasError();
    if (latin1) texto = QString::fromLatin1(anterior);
    const QString nuevo =
        FijarEnIni(texto, seccion, QLatin1String(kClave), QString::fromStdString(direccion));
    const QByteArray bytes = latin1 ? nuevo.toLatin1() : nuevo.toUtf8();

    if (!QDir().mkpath(QFileInfo(archivo).absolutePath()))
        return PorQueFallo(archivo, bytes.size());
    // Unbuffered: a buffered write that a full disk refuses at commit() is
    // reported as done by QSaveFile, leaving an empty file in place of the old.
    QSaveFile salida(archivo);
    if (!salida.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return PorQueFallo(archivo, bytes.size());
    // Every user of the workstation reads the machine's file, whatever umask
    // the one saving it had (under 077 it would be root's alone). QSaveFile
    // gives an existing file's own permissions to the new one; its owner and
    // group are given here, so a file an administrator left readable by one
    // group (0640, the cashiers') stays so. Only one that nobody but its owner
    // could read is made readable by all again.
    if (existia) ConservarDueno(archivo, salida.handle());
    if (deLaMaquina) {
        constexpr QFileDevice::Permissions kLegible =
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QFileDevice::Permissions antes = salida.permissions();
        const bool loLeeAlguienMas =
            antes.testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther);
        salida.setPermissions(!existia          ? kLegible | QFileDevice::WriteOwner
                              : loLeeAlguienMas ? antes
                                                : antes | kLegible);
    }
    if (salida.write(bytes) != bytes.size() || !salida.commit())
        return PorQueFallo(archivo, bytes.size());
    return {};
}

// A choice kept in the machine's file is read before any user's: saving one
// for this user instead would change nothing.
QString NoSeCambiaLaDeLaMaquina(const QString& archivo, const QString& motivo) {
    return QStringLiteral(
               "el puerto de esta estación está guardado para toda la máquina en %1, "
               "y %2")
        .arg(archivo, motivo);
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
    return CarpetasDeConfiguracion(CarpetaDelSistema(), programa);
}

EleccionPuerto::EleccionPuerto(QStringList carpetas, const std::string& identidad)
    : carpetas_(std::move(carpetas)),
      seccion_(QString::fromStdString(identidad).toUpper() + QLatin1String(kClave)) {}

EleccionLeida EleccionPuerto::Leer() const {
    EleccionLeida leida;
    const std::optional<Hallada> hallada = Buscar(carpetas_, seccion_);
    if (!hallada) return leida;
    leida.archivo = hallada->archivo;
    leida.direccion = hallada->direccion;
    if (!hallada->legible()) {
        leida.estado = EleccionLeida::Estado::Rota;
        leida.problema = NoSeLee(*hallada);
        return leida;
    }
    if (leida.direccion.empty()) {
        leida.estado = EleccionLeida::Estado::Rota;
        leida.problema = QStringLiteral(
            "la línea Puerto= está vacía (elija el puerto en el diálogo Puerto, o borre la "
            "línea para usar el primer puerto serie)");
        return leida;
    }
    if (const QString control = CaracterDeControl(leida.direccion); !control.isEmpty()) {
        leida.estado = EleccionLeida::Estado::Rota;
        leida.problema = QStringLiteral("la dirección guardada tiene %1").arg(control);
        return leida;
    }
    LecturaDireccion lectura = LeerDireccion(leida.direccion);
    if (!lectura) {
        leida.estado = EleccionLeida::Estado::Rota;
        // A message of its own, here the problem after a colon.
        leida.problema = QString::fromStdString(lectura.error);
        leida.problema[0] = leida.problema[0].toLower();
        return leida;
    }
    leida.estado = EleccionLeida::Estado::Valida;
    leida.valor = std::move(lectura.direccion);
    return leida;
}

EleccionPuerto::DestinoGuardado EleccionPuerto::Destino() const {
    DestinoGuardado d;
    if (const std::optional<Hallada> hallada = Buscar(carpetas_, seccion_)) {
        const QString motivo =
            hallada->legible() ? Impedimento(hallada->archivo) : NoSePuedeConservar(*hallada);
        if (motivo.isEmpty()) {
            d.archivo = hallada->archivo;
            d.paraEsteUsuario = hallada->carpeta > 0;
        } else {
            d.motivo = hallada->carpeta == 0 && carpetas_.size() > 1
                           ? NoSeCambiaLaDeLaMaquina(hallada->archivo, motivo)
                           : motivo;
        }
        return d;
    }
    QStringList impedimentos;
    for (qsizetype i = 0; i < carpetas_.size(); ++i) {
        const QString archivo = QDir(carpetas_[i]).filePath(QLatin1String(kArchivoEleccion));
        const QString impedimento = Impedimento(archivo);
        if (impedimento.isEmpty()) {
            d.archivo = archivo;
            d.paraEsteUsuario = i > 0;
            d.motivo = impedimentos.join(QStringLiteral("; "));
            return d;
        }
        impedimentos << impedimento;
    }
    d.motivo = carpetas_.isEmpty() ? QStringLiteral("no hay ninguna carpeta donde guardarlo")
                                   : impedimentos.join(QStringLiteral("; "));
    return d;
}

QString EleccionPuerto::Rechazo(const std::string& direccion) {
    if (const QString control = CaracterDeControl(direccion); !control.isEmpty())
        return QStringLiteral(
                   "la dirección tiene %1, y se guarda en una sola línea (escríbala de nuevo, "
                   "sin copiarla)")
            .arg(control);
    // A pseudo-terminal's number is handed out again with every session: saved,
    // the next request could write fiscal frames into someone's terminal. A
    // link to one is the name its program keeps, and may be saved.
    const QString ruta = QDir::cleanPath(QString::fromStdString(
        LeerDireccion(QString::fromStdString(direccion).trimmed().toStdString()).nombre));
    if (ruta.startsWith(QLatin1String("/dev/pts/")))
        return QStringLiteral(
                   "%1 es un pseudo-terminal, y su número cambia con cada sesión: otro día "
                   "puede ser la terminal de otro programa. Guarde un nombre que no cambia: "
                   "el de /dev/serial/by-id/, un enlace (el que da cotelor-simulador "
                   "--enlace, por ejemplo) o una dirección tcp://")
            .arg(ruta);
    return {};
}

EleccionPuerto::Resultado EleccionPuerto::Guardar(const std::string& direccion) const {
    Resultado r;
    if (r.error = Rechazo(direccion); !r.error.isEmpty()) return r;
    if (const std::optional<Hallada> hallada = Buscar(carpetas_, seccion_)) {
        r.archivo = hallada->archivo;
        r.paraEsteUsuario = hallada->carpeta > 0;
        const QString motivo = hallada->legible() ? Escribir(hallada->archivo, seccion_, direccion,
                                                             hallada->carpeta == 0)
                                                  : NoSePuedeConservar(*hallada);
        if (motivo.isEmpty())
            r.guardado = true;
        else
            r.error = hallada->carpeta == 0 && carpetas_.size() > 1
                          ? NoSeCambiaLaDeLaMaquina(hallada->archivo, motivo)
                          : motivo;
        return r;
    }
    // None yet: the machine's folder, else the next that takes it. A folder
    // that looked writable but failed is passed over the same way.
    QStringList fallas;
    for (qsizetype i = 0; i < carpetas_.size(); ++i) {
        const QString archivo = QDir(carpetas_[i]).filePath(QLatin1String(kArchivoEleccion));
        const QString falla = Escribir(archivo, seccion_, direccion, i == 0);
        if (falla.isEmpty()) {
            r.guardado = true;
            r.archivo = archivo;
            r.paraEsteUsuario = i > 0;
            r.motivo = fallas.join(QStringLiteral("; "));
            return r;
        }
        if (r.archivo.isEmpty()) r.archivo = archivo;
        fallas << falla;
    }
    r.error = carpetas_.isEmpty() ? QStringLiteral("no hay ninguna carpeta donde guardarlo")
                                  : fallas.join(QStringLiteral("; "));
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

PuertoElegido ElegirPuerto(const std::optional<DireccionPuerto>& opcion,
                           const EleccionPuerto& eleccion) {
    if (opcion) return {opcion->Escrito(), opcion, OrigenPuerto::Opcion, {}};
    const EleccionLeida guardada = eleccion.Leer();
    switch (guardada.estado) {
        case EleccionLeida::Estado::Valida:
            return {guardada.direccion, guardada.valor, OrigenPuerto::Guardado, {}};
        case EleccionLeida::Estado::Rota:
            return {guardada.direccion, std::nullopt, OrigenPuerto::Guardado,
                    QStringLiteral("El puerto guardado para esta estación en %1 no sirve: %2")
                        .arg(guardada.archivo, guardada.problema)};
        case EleccionLeida::Estado::Ninguna:
            break;
    }
    const LecturaDireccion porDefecto = LeerDireccion(DispositivoPorDefecto());
    return {DispositivoPorDefecto(), porDefecto.direccion, OrigenPuerto::PorDefecto, {}};
}

QString TextoOrigen(OrigenPuerto origen) {
    switch (origen) {
        case OrigenPuerto::Opcion:
            return QStringLiteral("dado al iniciar el programa");
        case OrigenPuerto::Guardado:
            return QStringLiteral("elegido en esta estación");
        case OrigenPuerto::Simulador:
            return QStringLiteral("el simulador de impresora incorporado, pedido con --simulador");
        case OrigenPuerto::PorDefecto:
            break;
    }
    return QStringLiteral("primer puerto serie, porque no se eligió ninguno");
}

}  // namespace cotelor
