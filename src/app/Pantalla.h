#pragma once

namespace cotelor {

// Whether the window has a screen to open on. A Linux desktop session names its
// display in the environment; without one the xcb platform plugin would abort
// the program. Elsewhere the system always has its own.
bool HayPantalla(int argc, char** argv);

}  // namespace cotelor
