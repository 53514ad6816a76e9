/*
 * Gives the machine's host name, as QSysInfo reports it, as its identity.
 */
#include "platform/desktop/ProveedorIdentidad.h"

#include <QString>
#include <QSysInfo>

namespace cotelor {

std::string ProveedorIdentidad::Identidad() {
    return QSysInfo::machineHostName().toStdString();
}

}  // namespace cotelor
