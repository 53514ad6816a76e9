#include <windows.h>

#include <QString>

#include "cli/ArchivoRegistro.h"

namespace cotelor {
namespace {

HANDLE Manija(std::intptr_t manija) {
    return reinterpret_cast<HANDLE>(manija);
}

// Why the system refused, in words for the user.
std::string PorQue(DWORD numero) {
    switch (numero) {
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return "la carpeta no existe";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "no tiene permiso para escribir ahí";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "el disco está lleno";
        case ERROR_WRITE_PROTECT:
            return "el disco sólo se puede leer";
        default: {
            wchar_t* palabras = nullptr;
            std::string texto = "error " + std::to_string(numero) + " de Windows";
            if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, numero, 0, reinterpret_cast<LPWSTR>(&palabras), 0,
                               nullptr) != 0) {
                texto = QString::fromWCharArray(palabras).trimmed().toStdString();
                LocalFree(palabras);
            }
            return texto;
        }
    }
}

}  // namespace

// The handle is a HANDLE; INVALID_HANDLE_VALUE is -1.
ArchivoRegistro::~ArchivoRegistro() {
    if (manija_ != -1) CloseHandle(Manija(manija_));
}

bool ArchivoRegistro::Abrir(const std::string& ruta, std::string& error) {
    // Append only: the system puts every write at the end. Others may read and
    // append meanwhile. A link (a reparse point) is opened as itself, so it is
    // seen and refused, never followed into its target.
    const QString nombre = QString::fromLocal8Bit(ruta.c_str());
    const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(nombre.utf16()), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD numero = GetLastError();
        const DWORD atributos = GetFileAttributesW(reinterpret_cast<LPCWSTR>(nombre.utf16()));
        error = atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)
                    ? "es una carpeta"
                    : PorQue(numero);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION datos{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &datos) ||
        (datos.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        error = "no es un archivo común; dé la ruta de un archivo";
        CloseHandle(h);
        return false;
    }
    if ((datos.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = "es un enlace simbólico; dé la ruta del archivo real";
        CloseHandle(h);
        return false;
    }
    manija_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool ArchivoRegistro::Agregar(const QByteArray& texto, std::string& error) {
    // One write, never a second for the rest: with another program appending
    // meanwhile, a rest would land after its line.
    const HANDLE h = Manija(manija_);
    DWORD escrito = 0;
    const bool bien =
        WriteFile(h, texto.constData(), static_cast<DWORD>(texto.size()), &escrito, nullptr) != 0;
    if (bien && escrito == static_cast<DWORD>(texto.size())) {
        // On disk before the request is reported: the log is the record of it.
        FlushFileBuffers(h);
        return true;
    }
    // A short write to a regular file: the disk is full.
    error = PorQue(bien ? ERROR_DISK_FULL : GetLastError());
    if (escrito > 0) {
        // The file is cut back to where the line began: its end less what this
        // write put there. The append-only handle may not cut: a writing one is
        // opened on the same file for it.
        bool cortado = false;
        const HANDLE corte = ReOpenFile(h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
        if (corte != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER fin{};
            if (GetFileSizeEx(corte, &fin) && fin.QuadPart >= static_cast<LONGLONG>(escrito)) {
                fin.QuadPart -= static_cast<LONGLONG>(escrito);
                cortado = SetFilePointerEx(corte, fin, nullptr, FILE_BEGIN) && SetEndOfFile(corte);
            }
            CloseHandle(corte);
        }
        if (!cortado) {
            error += "; el comienzo de la línea quedó en el archivo y no se pudo quitar";
            return false;
        }
    }
    error += "; el registro quedó como estaba, sin esta línea";
    return false;
}

}  // namespace cotelor
