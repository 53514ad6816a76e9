/*
 * Windows terminal queries through the C runtime's descriptor and the console's screen-buffer
 * info, which fails on a file or a pipe.
 */
#include <io.h>
#include <windows.h>

#include "cli/Terminal.h"

namespace cotelor {

bool EsTerminal(std::FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

int AnchoDeTerminal(std::FILE* f) {
    CONSOLE_SCREEN_BUFFER_INFO datos{};
    const auto consola = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    if (!GetConsoleScreenBufferInfo(consola, &datos)) return 80;
    // The window bounds are inclusive, so Left 0 and Right 119 give 120 columns.
    const int ancho = datos.srWindow.Right - datos.srWindow.Left + 1;
    return ancho > 0 ? ancho : 80;
}

}  // namespace cotelor
