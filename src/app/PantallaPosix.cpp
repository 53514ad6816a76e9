/*
 * Reports a screen when the environment names a display or a platform, or when the command line
 * passes Qt's platform option.
 */
#include <QtGlobal>
#include <cstring>

#include "app/Pantalla.h"

namespace cotelor {

bool HayPantalla(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

}  // namespace cotelor
