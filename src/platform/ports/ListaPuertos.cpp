/*
 * Lists the system's serial ports and examines single devices. Each device's path goes through
 * ExaminarDispositivo for its holding state (the Tenencia part), and the path itself is stored as
 * `ruta`. ListarPuertos then adds the stable by-id name, found by matching canonical paths, and
 * the system's description fields. It returns the list sorted by path.
 */
#include "platform/ports/ListaPuertos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/serial/PuertosDelSistema.h"

namespace cotelor {

// Only symbolic links are kept, keyed by the canonical path of what they reach. A dangling link
// has an empty canonical path and is skipped. When two links reach the same device, emplace keeps
// the first one met and ignores the rest.
std::map<QString, QString> RutasEstables(const QString& carpeta) {
    std::map<QString, QString> rutas;
    const QFileInfoList enlaces =
        QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& enlace : enlaces) {
        if (!enlace.isSymLink()) continue;
        const QString destino = enlace.canonicalFilePath();
        if (!destino.isEmpty()) rutas.emplace(destino, enlace.absoluteFilePath());
    }
    return rutas;
}

namespace {

// The device by its absolute path.
InfoPuerto Examinar(const QString& ruta, const LugaresSistema& lugares) {
    InfoPuerto info;
    // Assigning through the base reference fills only the Tenencia fields. `ruta` is set
    // afterwards to the exact path that was examined.
    static_cast<Tenencia&>(info) = ExaminarDispositivo(ruta, lugares);
    info.ruta = ruta;
    return info;
}

}  // namespace

InfoPuerto ExaminarPuerto(const DireccionPuerto& direccion, const LugaresSistema& lugares) {
    return Examinar(QFile::decodeName(direccion.Texto().c_str()), lugares);
}

InfoPuerto ExaminarPuerto(const LecturaDireccion& leida, const LugaresSistema& lugares) {
    return Examinar(QFile::decodeName(leida.nombre.c_str()), lugares);
}

std::vector<InfoPuerto> ListarPuertos(const LugaresSistema& lugares) {
    // The by-id folder is read once for the whole listing, not once per port.
    const std::map<QString, QString> estables = RutasEstables();
    std::vector<InfoPuerto> lista;
    for (const PuertoDelSistema& sistema : PuertosDelSistema()) {
        // The system's own name, read as any other (a short one made absolute).
        InfoPuerto info = Examinar(
            QFile::decodeName(
                LeerDireccion(QFile::encodeName(sistema.ruta).toStdString()).nombre.c_str()),
            lugares);
        // A system name that cannot be resolved gives an empty path. No key is empty, so that port
        // gets no rutaEstable.
        const QString real = QFileInfo(sistema.ruta).canonicalFilePath();
        if (const auto estable = estables.find(real); estable != estables.end())
            info.rutaEstable = estable->second;
        info.descripcion = sistema.descripcion;
        info.fabricante = sistema.fabricante;
        info.numeroSerie = sistema.numeroSerie;
        info.idFabricante = sistema.idFabricante;
        info.idProducto = sistema.idProducto;
        lista.push_back(std::move(info));
    }
    // The sort compares text, not numbers: "/dev/ttyUSB1" < "/dev/ttyUSB10" < "/dev/ttyUSB2".
    std::sort(lista.begin(), lista.end(),
              [](const InfoPuerto& a, const InfoPuerto& b) { return a.ruta < b.ruta; });
    return lista;
}

}  // namespace cotelor
