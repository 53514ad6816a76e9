/*
 * Builds the window's and the banner's fonts from family names that are resolved once per process.
 * Each lookup runs in a function-local static initializer, so the font database is searched on
 * first use only. The sans serif face is tried by exact name, then as a three-word family ending
 * in " Sans Serif", then from the package's font file, and last as the platform's general font.
 */
#include "app/Fuentes.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace cotelor {

namespace {

constexpr const char* kSansSerif = "MS Sans Serif";
// Debian's Windows compatibility fonts live outside fontconfig's path: when the
// face is not installed by name, it is loaded from that package's file.
constexpr const char* kArchivoSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QString FamiliaSansSerif() {
    static const QString familia = [] {
        const QStringList instaladas = QFontDatabase::families();
        for (const QString& f : instaladas)
            if (f.compare(QLatin1String(kSansSerif), Qt::CaseInsensitive) == 0) return f;
        // Its newer namesake carries its maker's full name before "Sans Serif".
        for (const QString& f : instaladas)
            if (f.endsWith(QLatin1String(" Sans Serif"), Qt::CaseInsensitive) &&
                f.count(QLatin1Char(' ')) == 2)
                return f;
        if (QFile::exists(QString::fromLatin1(kArchivoSansSerif))) {
            // On failure addApplicationFont returns -1, and the family list for -1 is empty, so
            // the fallback below is taken.
            const int id =
                QFontDatabase::addApplicationFont(QString::fromLatin1(kArchivoSansSerif));
            const QStringList familias = QFontDatabase::applicationFontFamilies(id);
            if (!familias.isEmpty()) return familias.front();
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return familia;
}

QString FamiliaArial() {
    static const QString familia = [] {
        // Tried in order, so Arial wins when both are installed.
        for (const char* nombre : {"Arial", "Liberation Sans"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(nombre)))
                return QString::fromLatin1(nombre);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return familia;
}

}  // namespace

QFont FuenteVentana(bool negrita) {
    QFont fuente(FamiliaSansSerif());
    // 8.25 is fractional: setPointSize takes an int and could not hold it.
    fuente.setPointSizeF(8.25);
    fuente.setBold(negrita);
    return fuente;
}

QFont FuenteBanner(double puntos) {
    QFont fuente(FamiliaArial());
    fuente.setPointSizeF(puntos);
    fuente.setBold(true);
    return fuente;
}

}  // namespace cotelor
