#include "platform/network/DireccionTcp.h"

#include <QString>
#include <QUrl>

namespace cotelor {

namespace {

constexpr const char* kEsquema = "tcp://";

std::optional<DireccionTcp> Falla(std::string* error, const std::string& texto,
                                  const std::string& motivo) {
    if (error != nullptr)
        *error = "dirección de red inválida \"" + texto + "\": " + motivo +
                 " (se espera tcp://EQUIPO:PUERTO)";
    return std::nullopt;
}

}  // namespace

std::string DireccionTcp::Texto() const {
    const bool ipv6 = equipo.find(':') != std::string::npos;
    return std::string(kEsquema) + (ipv6 ? "[" + equipo + "]" : equipo) + ":" +
           std::to_string(puerto);
}

bool EsDireccionTcp(const std::string& texto) {
    return QString::fromStdString(texto).startsWith(QLatin1String(kEsquema), Qt::CaseInsensitive);
}

std::optional<DireccionTcp> LeerDireccionTcp(const std::string& texto, std::string* error) {
    if (!EsDireccionTcp(texto)) return Falla(error, texto, "no empieza con tcp://");
    const QUrl url(QString::fromStdString(texto), QUrl::StrictMode);
    if (!url.isValid()) return Falla(error, texto, "no se puede leer");
    if (url.host().isEmpty()) return Falla(error, texto, "falta el equipo");
    if (!url.userInfo().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return Falla(error, texto, "después del puerto no va nada más");
    if (url.port() < 1) return Falla(error, texto, "falta el puerto (1 a 65535)");
    return DireccionTcp{url.host().toStdString(), static_cast<std::uint16_t>(url.port())};
}

}  // namespace cotelor
