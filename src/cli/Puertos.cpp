#include "cli/Puertos.h"

#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/ClavesJson.h"
#include "platform/network/DireccionTcp.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/ListaPuertos.h"

namespace cotelor {

namespace {

QString Hex4(quint16 valor) {
    return QStringLiteral("%1").arg(valor, 4, 16, QLatin1Char('0'));
}

}  // namespace

// cotelor-cli puertos: every serial port, or the ones named, and whether each
// can be opened now. Nothing is written to any of them.
int Puertos(Corrida& c, const Argumentos& a) {
    QJsonObject& json = c.json;
    json[json::kCommand] = json::kPuertos;
    for (const std::string& d : a.dispositivos) {
        if (!EsDireccionTcp(d)) continue;
        const std::string error = "puertos examina puertos serie: " + d +
                                  " es una dirección de red, y probarla ocuparía el puerto "
                                  "del servidor";
        c.Decir(error);
        json[json::kError] = QString::fromStdString(error);
        return kSalidaUso;
    }
    std::vector<InfoPuerto> lista;
    if (a.dispositivos.empty()) lista = ListarPuertos();
    // Each name read once, and looked at as a device's even when it could not
    // be an address.
    for (const std::string& d : a.dispositivos) lista.push_back(ExaminarPuerto(LeerDireccion(d)));

    QJsonArray puertos;
    // One line each: a name from the system holding a line feed does not
    // make a line of its own.
    std::vector<std::string> lineas;
    const auto renglon = [&lineas](const char* nombre, const QString& valor) {
        if (valor.isEmpty()) return;
        char etiqueta[32];
        std::snprintf(etiqueta, sizeof etiqueta, "  %-17s", nombre);
        lineas.push_back(etiqueta + valor.toLocal8Bit().toStdString());
    };
    for (const InfoPuerto& p : lista) {
        QJsonObject o{{json::kPath, p.ruta},
                      {json::kStablePath, p.rutaEstable},
                      {json::kDescription, p.descripcion},
                      {json::kManufacturer, p.fabricante},
                      {json::kSerialNumber, p.numeroSerie},
                      {json::kState, json::ClaveFallo(p.estado)},
                      {json::kStateText, TextoEstado(p)}};
        o[json::kVendorId] = p.idFabricante ? QJsonValue(Hex4(*p.idFabricante)) : QJsonValue();
        o[json::kProductId] = p.idProducto ? QJsonValue(Hex4(*p.idProducto)) : QJsonValue();
        o[json::kHolder] = PoseedorJson(p.poseedor);
        if (p.estado == FalloApertura::Permiso) o[json::kGroup] = p.grupo;
        if (!p.detalle.isEmpty()) o[json::kDetail] = p.detalle;
        puertos.append(o);

        lineas.push_back(p.ruta.toLocal8Bit().toStdString());
        renglon("descripción:", p.descripcion);
        renglon("fabricante:", p.fabricante);
        if (p.idFabricante || p.idProducto)
            renglon("ids USB:", (p.idFabricante ? Hex4(*p.idFabricante) : QStringLiteral("????")) +
                                    QLatin1Char(':') +
                                    (p.idProducto ? Hex4(*p.idProducto) : QStringLiteral("????")));
        renglon("número de serie:", p.numeroSerie);
        renglon("ruta estable:", p.rutaEstable);
        renglon("estado:", TextoEstado(p));
    }
    json[json::kPorts] = puertos;
    if (!a.json) {
        if (lista.empty()) lineas = {"No se encontró ningún puerto serie."};
        for (const std::string& linea : lineas) c.Informar(linea);
    }
    // Asked about given ports, the answer is also the exit status: usable now or not.
    const bool todosLibres = std::all_of(lista.begin(), lista.end(), [](const InfoPuerto& p) {
        return p.estado == FalloApertura::Ninguno;
    });
    return a.dispositivos.empty() || todosLibres ? 0 : 1;
}

}  // namespace cotelor
