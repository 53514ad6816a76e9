#pragma once

#include <QFont>

namespace cotelor {

// The window's default face (MS Sans Serif 8.25 pt): the face shipped with the
// Windows compatibility fonts when installed, else the platform's sans face.
QFont FuenteVentana(bool negrita = false);
// Bold Arial of the banner: Liberation Sans (same metrics) when installed.
QFont FuenteBanner(double puntos);

}  // namespace cotelor
