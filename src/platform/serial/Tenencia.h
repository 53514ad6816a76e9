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
//
// Lock files come from anyone who may write in the lock folder, so they are
// read without blocking and without following links, and one rule decides for
// every caller: a live holder's lock blocks, a dead holder's lock does not
// (the request removes it, so that the serial library never judges it by its
// own age rule), and an entry that cannot be read blocks, naming the file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// What an open of the device would meet now: the reasons of FalloApertura that a
// device can give (Ninguno when it is free), and the holder a port names.
struct Tenencia {
    FalloApertura estado = FalloApertura::Ninguno;
    std::optional<PoseedorPuerto> poseedor;  // EnUso, when the holder could be found
    QString grupo;                           // Permiso: the device's group
    QString remedio;                         // Permiso: what to do about it
    QString detalle;                         // the system's own words, when it gave some
    QString candado;                         // EnUso: the lock file that says so, by its full path
    QString motivo;                          // EnUso without a holder: why it is held, in words
};

// The folders where serial programs leave their lock files: /run/lock (also
// reached as /var/lock), and the other places where Qt puts its own when
// that one cannot be written.
QStringList CarpetasCandado();

// Where the check looks: tests point it at trees of their own.
struct LugaresSistema {
    LugaresSistema(QStringList carpetas = CarpetasCandado(),
                   QString procesos = QStringLiteral("/proc"))
        : candados(std::move(carpetas)), proc(std::move(procesos)) {}
    QStringList candados;
    QString proc;
    QString dev = QStringLiteral("/dev");  // where the other names of a device are
    // The kernel's consoles, by their names under `dev` ("tty0 ttyS0").
    QString consola = QStringLiteral("/sys/class/tty/console/active");
    // Called with a dead holder's lock file after it was read and before it is
    // removed: tests put another program's lock there in between.
    std::function<void(const QString&)> antesDeQuitar;
};

// What ExaminarDispositivo does with a lock file whose process is gone: only
// looking leaves it; a request about to open the device removes it.
enum class Huerfanos { Dejar, Quitar };

// The device's path as it is checked and opened: a bare name is under /dev
// ("ttyS0"), any other relative path is taken from the current folder
// ("./ttyUSB0", "pts/3" in /dev). On Windows a port's name is no path: "COM3"
// and "\\.\COM10" stay as written.
QString RutaAbsoluta(const QString& ruta);

// The device as an open would meet it now: a line the system writes its
// console to is in use by the system, and a device held by lock files is held
// (nothing is opened for either), then by opening it for an instant
// without taking it as a terminal, to see the system's answer, an exclusive
// open and an flock. Nothing is written and no line setting is changed. A
// device this very process holds counts as held too.
Tenencia ExaminarDispositivo(const QString& ruta, const LugaresSistema& lugares = {},
                             Huerfanos huerfanos = Huerfanos::Dejar);

// What the lock files of `ruta` say, by the rule above: EnUso with the live
// holder or the entry that cannot be read, nullopt when none holds it. Lock
// files are those under one of its names (NombresCandado), or under any name
// in /dev that leads to the same device ('/' written as '_').
std::optional<Tenencia> TenenciaPorCandado(const QString& ruta, const LugaresSistema& lugares = {},
                                           Huerfanos huerfanos = Huerfanos::Dejar);

// The live holder named by a lock file of `ruta`, if any.
std::optional<PoseedorPuerto> PoseedorPorCandado(const QString& ruta,
                                                 const LugaresSistema& lugares = {});

// The names of a lock file of `ruta`: "LCK.." and the device's path under
// /dev with '/' as '_' ("LCK..ttyUSB0", "LCK..pts_3"), for the name given and
// for the device it leads to, when that is another.
QStringList NombresCandado(const QString& ruta);

// The process id written in a lock file: the UUCP forms (ten characters of
// ASCII digits, or a binary int of four bytes) and Qt's (the pid, then the
// program's name on the next line). nullopt when the text holds none.
std::optional<PoseedorPuerto> LeerCandado(const QByteArray& contenido);

// The state that the system's error number of a failed open means.
FalloApertura EstadoDeErrno(int numero);

// The pid holding an flock on the file with this device number and inode, from
// the text of /proc/locks.
std::optional<qint64> PidDeFlock(const QByteArray& locks, quint32 mayor, quint32 menor,
                                 quint64 inodo);

// The full name of a running program (not the kernel's 15-character one).
QString NombreDeProceso(qint64 pid, const QString& proc = QStringLiteral("/proc"));

// Takes the device open on `descriptor` for this process the way picocom and
// others look for it (an flock), so they see it held while we talk. False when
// another program holds that lock; `otro` then names it, when known.
bool TomarDispositivo(qintptr descriptor, const QString& ruta, std::optional<PoseedorPuerto>* otro);

// `texto` as one word of a shell command shown to the user, quoted only when
// it needs it.
QString ComillasDeShell(const QString& texto);

// The names under `dev` of the devices the kernel writes its console to, from the
// text of /sys/class/tty/console/active ("tty0 ttyS0": "/dev/tty0",
// "/dev/ttyS0"). A name that leaves `dev` is not one.
QStringList ConsolasDelSistema(const QByteArray& activas, const QString& dev);

// The state in Spanish words: "libre", "en uso por el proceso 1234 (ser2net)",
// "permiso denegado: ...", "no existe". The system's own words (detalle) are
// not in it: they go to the trace and the JSON apart.
QString TextoEstado(const Tenencia& tenencia);

}  // namespace cotelor
