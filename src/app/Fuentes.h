#pragma once

#include <QFont>

namespace cotelor {

// The window's default face (MS Sans Serif 8.25 pt): found by family name (the
// face or its newer namesake), else in the file of the Windows compatibility
// fonts package, else the platform's sans face.
QFont FuenteVentana(bool negrita = false);
// Bold Arial of the banner: Liberation Sans (same metrics) when installed.
QFont FuenteBanner(double puntos);

}  // namespace cotelor
