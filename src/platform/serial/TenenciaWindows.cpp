#include <windows.h>

#include "platform/serial/Tenencia.h"

namespace cotelor {

// Where there are no lock files nor POSIX opens, the system's own open is
// exclusive: the device is tried for an instant, writing nothing.

QString RutaAbsoluta(const QString& ruta) {
    return ruta;
}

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
    // COM10 and above are reached only through the device namespace.
    const QString sistema =
        ruta.startsWith(QLatin1String("\\\\.\\")) ? ruta : QStringLiteral("\\\\.\\") + ruta;
    const HANDLE h =
        CreateFileW(reinterpret_cast<LPCWSTR>(sistema.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return t;
    }
    const DWORD error = GetLastError();
    wchar_t* palabras = nullptr;
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&palabras), 0, nullptr) != 0) {
        t.detalle = QString::fromWCharArray(palabras).trimmed();
        LocalFree(palabras);
    }
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            t.estado = FalloApertura::Ausente;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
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
