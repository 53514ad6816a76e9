#include "platform/network/DireccionTcp.h"

#include <QString>
#include <QUrl>

namespace cotelor {

namespace {

constexpr const char* kEsquema = "tcp://";

std::optional<DireccionTcp> Falla(std::string* error, const std::string& texto,
                                  const std::string& motivo) {
    // The message is written only when the caller passed somewhere to put it; the result is
    // nullopt either way.
    if (error != nullptr)
        *error = "Dirección de red inválida \"" + texto + "\": " + motivo +
                 " (se espera tcp://EQUIPO:PUERTO)";
    return std::nullopt;
}

// A link-local IPv6 address names its interface after '%' ("[fe80::1%eth0]"),
// as the system writes it; a URL wants that '%' escaped as "%25".
QString ConZonaEscapada(const std::string& texto) {
    QString t = QString::fromStdString(texto);
    const qsizetype abre = t.indexOf(QLatin1Char('['));
    const qsizetype cierra = t.indexOf(QLatin1Char(']'), abre + 1);
    if (abre < 0 || cierra < 0) return t;
    const qsizetype zona = t.indexOf(QLatin1Char('%'), abre);
    // Only a '%' inside the brackets and not already followed by 25 is changed: "[fe80::1%eth0]"
    // becomes "[fe80::1%25eth0]".
    if (zona < 0 || zona > cierra || t.mid(zona, 3) == QLatin1String("%25")) return t;
    return t.insert(zona + 1, QLatin1String("25"));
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
    const QUrl url(ConZonaEscapada(texto), QUrl::StrictMode);
    if (!url.isValid()) return Falla(error, texto, "no se puede leer");
    if (url.host().isEmpty()) return Falla(error, texto, "falta el equipo");
    if (!url.userInfo().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return Falla(error, texto, "después del puerto no va nada más");
    // QUrl gives -1 for a port not written; 0 is written, and no port.
    if (url.port() < 0) return Falla(error, texto, "falta el puerto (1 a 65535)");
    if (url.port() == 0)
        return Falla(error, texto, "el número de puerto 0 no es válido (va de 1 a 65535)");
    return DireccionTcp{url.host().toStdString(), static_cast<std::uint16_t>(url.port())};
}

}  // namespace cotelor
