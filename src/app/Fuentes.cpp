#include "Fuentes.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace cotelor {

namespace {

// Debian's Windows compatibility fonts live outside fontconfig's path, so the
// face is loaded by file.
constexpr const char* kArchivoSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QString FamiliaSansSerif() {
    static const QString familia = [] {
        if (QFile::exists(QString::fromLatin1(kArchivoSansSerif))) {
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
