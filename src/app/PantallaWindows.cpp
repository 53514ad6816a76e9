/*
 * Always reports a screen, whatever the command line holds.
 */
#include "app/Pantalla.h"

namespace cotelor {

bool HayPantalla(int, char**) {
    return true;
}

}  // namespace cotelor
