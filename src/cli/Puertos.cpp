#include "cli/Puertos.h"

#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/network/DireccionTcp.h"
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
    json[QStringLiteral("command")] = QStringLiteral("puertos");
    for (const std::string& d : a.dispositivos) {
        if (!EsDireccionTcp(d)) continue;
        const std::string error = "puertos examina puertos serie: " + d +
                                  " es una dirección de red, y probarla ocuparía el puerto "
                                  "del servidor";
        c.Decir(error);
        json[QStringLiteral("error")] = QString::fromStdString(error);
        return kSalidaUso;
    }
    std::vector<InfoPuerto> lista;
    if (a.dispositivos.empty()) lista = ListarPuertos();
    for (const std::string& d : a.dispositivos)
        lista.push_back(ExaminarPuerto(QString::fromLocal8Bit(d.c_str())));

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
        QJsonObject o{{QStringLiteral("path"), p.ruta},
                      {QStringLiteral("stablePath"), p.rutaEstable},
                      {QStringLiteral("description"), p.descripcion},
                      {QStringLiteral("manufacturer"), p.fabricante},
                      {QStringLiteral("serialNumber"), p.numeroSerie},
                      {QStringLiteral("state"), ClaveEstado(p.estado)},
                      {QStringLiteral("stateText"), TextoEstado(p)}};
        o[QStringLiteral("vendorId")] =
            p.idFabricante ? QJsonValue(Hex4(*p.idFabricante)) : QJsonValue();
        o[QStringLiteral("productId")] =
            p.idProducto ? QJsonValue(Hex4(*p.idProducto)) : QJsonValue();
        o[QStringLiteral("holder")] =
            p.poseedor ? QJsonValue(QJsonObject{{QStringLiteral("pid"), p.poseedor->pid},
                                                {QStringLiteral("name"), p.poseedor->nombre}})
                       : QJsonValue();
        if (p.estado == EstadoPuerto::Permiso) o[QStringLiteral("group")] = p.grupo;
        if (!p.detalle.isEmpty()) o[QStringLiteral("detail")] = p.detalle;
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
    json[QStringLiteral("ports")] = puertos;
    if (!a.json) {
        if (lista.empty()) lineas = {"No se encontró ningún puerto serie."};
        for (const std::string& linea : lineas) c.Informar(linea);
    }
    // Asked about given ports, the answer is also the exit status: usable now or not.
    const bool todosLibres = std::all_of(lista.begin(), lista.end(), [](const InfoPuerto& p) {
        return p.estado == EstadoPuerto::Libre;
    });
    return a.dispositivos.empty() || todosLibres ? 0 : 1;
}

}  // namespace cotelor
