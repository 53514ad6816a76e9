#include "cli/Comun.h"

#include <cstdio>

#include "platform/desktop/TextoVisible.h"

namespace cotelor {

// Every line of the program's carries names and words from outside: none of
// their control characters reaches the terminal raw (TextoVisible).
void Corrida::Decir(const std::string& texto) const {
    std::fprintf(entorno.errores, "cotelor-cli: %s\n", TextoVisible(texto).c_str());
    std::fflush(entorno.errores);
}

void Corrida::Avisar(const std::string& texto) const {
    if (!silencioso) Decir(texto);
}

void Corrida::Informar(const std::string& texto) const {
    if (silencioso) return;
    std::fprintf(entorno.salida, "%s\n", TextoVisible(texto).c_str());
    std::fflush(entorno.salida);
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString ClaveEstado(EstadoPuerto estado) {
    switch (estado) {
        case EstadoPuerto::Libre:
            return QStringLiteral("free");
        case EstadoPuerto::EnUso:
            return QStringLiteral("inUse");
        case EstadoPuerto::Permiso:
            return QStringLiteral("permissionDenied");
        case EstadoPuerto::Ausente:
            return QStringLiteral("absent");
        case EstadoPuerto::NoEsPuerto:
            return QStringLiteral("notAPort");
        case EstadoPuerto::Error:
            break;
    }
    return QStringLiteral("error");
}

QString ClaveFallo(FalloApertura fallo) {
    switch (fallo) {
        case FalloApertura::Ausente:
            return ClaveEstado(EstadoPuerto::Ausente);
        case FalloApertura::EnUso:
            return ClaveEstado(EstadoPuerto::EnUso);
        case FalloApertura::Permiso:
            return ClaveEstado(EstadoPuerto::Permiso);
        case FalloApertura::NoEsPuerto:
            return ClaveEstado(EstadoPuerto::NoEsPuerto);
        case FalloApertura::ConexionRechazada:
            return QStringLiteral("connectionRefused");
        case FalloApertura::EquipoDesconocido:
            return QStringLiteral("hostNotFound");
        case FalloApertura::SinRuta:
            return QStringLiteral("noRoute");
        case FalloApertura::ConexionDemorada:
            return QStringLiteral("connectionTimedOut");
        case FalloApertura::Ninguno:
        case FalloApertura::Otro:
            break;
    }
    return ClaveEstado(EstadoPuerto::Error);
}

QJsonObject FalloDeApertura(const QString& estado, const std::optional<PoseedorPuerto>& poseedor,
                            const std::string& texto) {
    return {{QStringLiteral("state"), estado},
            {QStringLiteral("holder"),
             poseedor ? QJsonValue(QJsonObject{
                            {QStringLiteral("pid"), poseedor->pid},
                            {QStringLiteral("name"), QString::fromStdString(poseedor->programa)}})
                      : QJsonValue()},
            {QStringLiteral("text"), QString::fromStdString(texto)}};
}

}  // namespace cotelor
