#pragma once

// Who holds a serial device, and whether it can be opened now.
//
// The printer is shared: the shop's billing program prints every sale on the
// same port. Before a device is opened it is looked at by the conventions that
// Linux serial programs keep, and a device held by another program is never
// opened: a lock file LCK..<device> with a live process id (the padded
// ten-character form of minicom and ser2net, or Qt's form), an flock on the
// device (picocom), an exclusive open (TIOCEXCL). A device merely open in
// another process is not held: the other end of a pseudo-terminal keeps it
// open all the time.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace cotelor {

// What an open of the device would meet now.
enum class EstadoPuerto { Libre, EnUso, Permiso, Ausente, NoEsPuerto, Error };

// The program that holds a device.
struct Poseedor {
    qint64 pid = 0;
    QString nombre;  // its full program name; empty when the system does not say
    friend bool operator==(const Poseedor&, const Poseedor&) = default;
};

struct Tenencia {
    EstadoPuerto estado = EstadoPuerto::Libre;
    std::optional<Poseedor> poseedor;  // EnUso, when the holder could be found
    QString grupo;                     // Permiso: the device's group
    QString remedio;                   // Permiso: what to do about it
    QString detalle;                   // the system's own words, when it gave some
};

// The folders where serial programs leave their lock files: /run/lock (also
// reached as /var/lock), and the other places where Qt puts its own when
// that one cannot be written.
QStringList CarpetasCandado();

// Where the check looks: tests point it at trees of their own.
struct LugaresSistema {
    QStringList candados = CarpetasCandado();
    QString proc = QStringLiteral("/proc");
};

// The device as an open would meet it now, by lock files first (nothing is
// opened for a device held that way), then by opening it for an instant
// without taking it as a terminal, to see the system's answer, an exclusive
// open and an flock. Nothing is written and no line setting is changed. A
// device this very process holds counts as held too.
Tenencia ExaminarDispositivo(const QString& ruta, const LugaresSistema& lugares = {});

// The live holder named by a lock file of `ruta`, if any: a lock file under
// one of its names (NombresCandado), or under any name in /dev that leads to
// the same device.
std::optional<Poseedor> PoseedorPorCandado(const QString& ruta, const LugaresSistema& lugares = {});

// Removes the lock files of `ruta` whose process is gone (a program that
// crashed or was killed), so that the device can be taken again; a live
// holder's lock is never touched.
void QuitarCandadosHuerfanos(const QString& ruta, const LugaresSistema& lugares = {});

// The names of a lock file of `ruta`: "LCK.." and the device's path under
// /dev with '/' as '_' ("LCK..ttyUSB0", "LCK..pts_3"), for the name given and
// for the device it leads to, when that is another.
QStringList NombresCandado(const QString& ruta);

// The process id written in a lock file: the UUCP forms (ten characters of
// ASCII digits, or a binary int of four bytes) and Qt's (the pid, then the
// program's name on the next line). nullopt when the text holds none.
std::optional<Poseedor> LeerCandado(const QByteArray& contenido);

// The state that the system's error number of a failed open means.
EstadoPuerto EstadoDeErrno(int numero);

// The pid holding an flock on the file with this device number and inode, from
// the text of /proc/locks.
std::optional<qint64> PidDeFlock(const QByteArray& locks, quint32 mayor, quint32 menor,
                                 quint64 inodo);

// The full name of a running program (not the kernel's 15-character one).
QString NombreDeProceso(qint64 pid, const QString& proc = QStringLiteral("/proc"));

// Takes the device open on `descriptor` for this process the way picocom and
// others look for it (an flock), so they see it held while we talk. False when
// another program holds that lock; `otro` then names it, when known.
bool TomarDispositivo(qintptr descriptor, const QString& ruta, std::optional<Poseedor>* otro);

// The state in words: "libre", "en uso por el proceso 1234 (ser2net)",
// "permiso denegado: ...", "no existe".
QString TextoEstado(const Tenencia& tenencia);

}  // namespace cotelor
