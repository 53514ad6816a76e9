#include <QSerialPort>

#include "platform/serial/Tenencia.h"

namespace cotelor {

// Where there are no lock files nor POSIX opens, the system's own open is
// exclusive: QSerialPort tries the device, writing nothing.

QString NombreDeProceso(qint64, const QString&) {
    return {};
}

std::optional<Tenencia> TenenciaPorCandado(const QString&, const LugaresSistema&, Huerfanos) {
    return std::nullopt;
}

std::optional<PoseedorPuerto> PoseedorPorCandado(const QString&, const LugaresSistema&) {
    return std::nullopt;
}

Tenencia ExaminarDispositivo(const QString& ruta, const LugaresSistema&, Huerfanos) {
    Tenencia t;
    QSerialPort puerto(ruta);
    if (puerto.open(QIODevice::ReadWrite)) {
        puerto.close();
        return t;
    }
    t.detalle = puerto.errorString();
    switch (puerto.error()) {
        case QSerialPort::DeviceNotFoundError:
            t.estado = FalloApertura::Ausente;
            break;
        case QSerialPort::PermissionError:
            // Windows reports a port held by another program as access denied.
            t.estado = FalloApertura::EnUso;
            break;
        default:
            t.estado = FalloApertura::Otro;
            break;
    }
    return t;
}

bool TomarDispositivo(qintptr, const QString&, std::optional<PoseedorPuerto>*) {
    return true;
}

}  // namespace cotelor
