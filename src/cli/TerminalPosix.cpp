/*
 * POSIX terminal queries: isatty on the stream's descriptor, and the width from TIOCGWINSZ, with
 * 80 on failure or zero columns.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/Terminal.h"

namespace cotelor {

bool EsTerminal(std::FILE* f) {
    return isatty(fileno(f)) != 0;
}

int AnchoDeTerminal(std::FILE* f) {
    winsize medidas{};
    if (::ioctl(fileno(f), TIOCGWINSZ, &medidas) != 0 || medidas.ws_col == 0) return 80;
    return medidas.ws_col;
}

}  // namespace cotelor
