#include <QSerialPort>

#include "Sonda.h"

namespace cotelor {

// Where there is no POSIX open, QSerialPort tries the device; it writes nothing.
ResultadoSonda Sondear(const QString& ruta) {
    ResultadoSonda r;
    QSerialPort puerto(ruta);
    if (puerto.open(QIODevice::ReadWrite)) {
        puerto.close();
        return r;
    }
    r.detalle = puerto.errorString();
    switch (puerto.error()) {
        case QSerialPort::DeviceNotFoundError:
            r.estado = EstadoPuerto::Ausente;
            break;
        case QSerialPort::PermissionError:
            // Windows reports a port held by another program as access denied.
            r.estado = EstadoPuerto::EnUso;
            break;
        default:
            r.estado = EstadoPuerto::Error;
            break;
    }
    return r;
}

}  // namespace cotelor
