#include "cli/ClavesJson.h"

namespace cotelor::json {

QString ClaveFallo(FalloApertura fallo) {
    switch (fallo) {
        case FalloApertura::Ninguno:
            return QStringLiteral("free");
        case FalloApertura::Ausente:
            return QStringLiteral("absent");
        case FalloApertura::EnUso:
            return QStringLiteral("inUse");
        case FalloApertura::Permiso:
            return QStringLiteral("permissionDenied");
        case FalloApertura::NoEsPuerto:
            return QStringLiteral("notAPort");
        case FalloApertura::ConexionRechazada:
            return QStringLiteral("connectionRefused");
        case FalloApertura::EquipoDesconocido:
            return QStringLiteral("hostNotFound");
        case FalloApertura::SinRuta:
            return QStringLiteral("noRoute");
        case FalloApertura::ConexionDemorada:
            return QStringLiteral("connectionTimedOut");
        case FalloApertura::Otro:
            break;
    }
    return QStringLiteral("error");
}

}  // namespace cotelor::json
