#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace cotelor {

// Whether a serial port can be opened now, and if not, why.
enum class EstadoPuerto { Libre, EnUso, Permiso, Ausente, Error };

// The program that holds a port open.
struct Poseedor {
    qint64 pid = 0;
    QString nombre;  // the program's name; empty when the system does not say
    friend bool operator==(const Poseedor&, const Poseedor&) = default;
};

struct InfoPuerto {
    QString ruta;         // the system's path, "/dev/ttyUSB0"
    QString rutaEstable;  // "/dev/serial/by-id/...", when there is one
    QString descripcion;
    QString fabricante;
    QString numeroSerie;
    std::optional<quint16> idFabricante;
    std::optional<quint16> idProducto;
    EstadoPuerto estado = EstadoPuerto::Libre;
    std::optional<Poseedor> poseedor;  // EnUso, when the holder could be found
    QString grupo;                     // Permiso: the device's group
    QString detalle;                   // the system's own words, when it gave some
};

// Every serial port the system knows, each tried as ExaminarPuerto does.
std::vector<InfoPuerto> ListarPuertos();

// One device, by its system path or any other name of it (a stable by-id link).
// It is opened only for as long as it takes to see whether it can be, and never
// written to; a port that another program holds by lock file is not opened at
// all.
InfoPuerto ExaminarPuerto(const QString& ruta);

// The state in words: "libre", "en uso por el proceso 1234 (ser2net)",
// "permiso denegado: ...", "no existe".
QString TextoEstado(const InfoPuerto& info);

// How to get the right to open a device of `grupo` on Linux.
QString RemedioPermiso(const QString& grupo);

// The folders where serial programs leave their lock files (LCK..ttyS0).
QStringList CarpetasCandado();

// The program holding `ruta`: first from a lock file in `carpetasCandado`, then
// from the open files of the processes under `raizProc`. Lock files of
// processes that are gone are passed over.
std::optional<Poseedor> PoseedorDe(const QString& ruta,
                                   const QStringList& carpetasCandado = CarpetasCandado(),
                                   const QString& raizProc = QStringLiteral("/proc"));

// The process id written in a lock file: the UUCP forms (ten characters of
// ASCII digits, or a binary int of four bytes) and Qt's (the pid, then the
// program's name on the next line). nullopt when the text holds none.
std::optional<Poseedor> LeerCandado(const QByteArray& contenido);

// The names a lock file of `ruta` may have: "LCK..ttyUSB0" (the device's own
// name) and "LCK..pts_3" (its path under /dev with '/' as '_', as Qt names it).
QStringList NombresCandado(const QString& ruta);

// The stable names under `carpeta` (the links of /dev/serial/by-id), keyed by
// the device each one points at.
std::map<QString, QString> RutasEstables(
    const QString& carpeta = QStringLiteral("/dev/serial/by-id"));

// The state that the system's error number of a failed open means.
EstadoPuerto EstadoDeErrno(int numero);

}  // namespace cotelor
