#include "cli/Probar.h"

#include <QJsonArray>
#include <optional>

#include "cli/Consola.h"
#include "cli/Pedido.h"
#include "fiscal/commands/Busqueda.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"
#include "simulator/SimuladorIncorporado.h"

namespace cotelor {

namespace {

// The ports a search goes through: the ones named, or every one the system lists.
std::vector<std::string> Candidatos(const Argumentos& a) {
    std::vector<std::string> puertos;
    for (const std::string& d : a.dispositivos) puertos.push_back(RutaDelDispositivo(d));
    if (!a.dispositivos.empty()) return puertos;
    for (const InfoPuerto& p : ListarPuertos()) puertos.push_back(p.ruta.toStdString());
    return puertos;
}

}  // namespace

ResultadoSondeo ProbarEn(const Corrida& c, const std::string& dispositivo,
                         const std::string& ajustes, const Argumentos& a, QJsonObject& intento) {
    intento[QStringLiteral("port")] = QString::fromLocal8Bit(dispositivo.c_str());
    intento[QStringLiteral("settings")] = QString::fromStdString(ajustes);
    LineaConsola linea(c, dispositivo, a.traza, a.esperaMaxima);
    ResultadoSondeo r;
    if (linea.Abrir(ajustes)) {
        r = PFSondeaEstado(linea.enlace);
        linea.Puerto().SetPortOpen(false);
    } else {
        r.veredicto = VeredictoSondeo::NoAbre;
        r.motivo = linea.Puerto().UltimoFalloTexto();
        intento[QStringLiteral("openFailure")] = linea.FalloDeApertura();
    }
    intento[QStringLiteral("verdict")] = QString::fromStdString(ClaveVeredicto(r.veredicto));
    intento[QStringLiteral("text")] = QString::fromStdString(TextoVeredicto(r));
    if (r.veredicto == VeredictoSondeo::Responde) {
        intento[QStringLiteral("printerStatus")] = Latin1(r.estadoImpresora);
        intento[QStringLiteral("fiscalStatus")] = Latin1(r.estadoFiscal);
        intento[QStringLiteral("fiscalOk")] = r.estadoCorrecto;
    }
    return r;
}

int Probar(Corrida& c, const Argumentos& a) {
    c.json[QStringLiteral("command")] = QStringLiteral("probar");
    const PuertoElegido elegido = PuertoPedido(c, a);
    c.json[QStringLiteral("port")] = QString::fromLocal8Bit(elegido.direccion.c_str());
    if (const auto rechazo = RechazarPuerto(c, a, elegido)) return *rechazo;
    SimuladorIncorporado simulador;
    std::string dispositivo = elegido.direccion;
    if (a.simulador && (dispositivo = simulador.Iniciar()).empty()) {
        c.Decir("no se pudo iniciar el simulador: " + simulador.Error());
        return kSalidaComunicacion;
    }
    QJsonObject intento;
    const ResultadoSondeo r = ProbarEn(c, dispositivo, a.parametros, a, intento);
    for (auto i = intento.begin(); i != intento.end(); ++i) c.json[i.key()] = i.value();
    const bool responde = r.veredicto == VeredictoSondeo::Responde;
    const std::string linea = dispositivo + " (" + a.parametros + "): " + TextoVeredicto(r);
    // A port that did not open was already said, with its reason, when it was tried.
    if (!a.json && r.veredicto != VeredictoSondeo::NoAbre) {
        if (responde)
            c.Informar(linea);
        else
            c.Decir(linea);
    }
    return responde ? 0 : kSalidaComunicacion;
}

int Buscar(Corrida& c, const Argumentos& a) {
    c.json[QStringLiteral("command")] = QStringLiteral("buscar");
    const std::optional<Parametros> base = LeerParametros(a.parametros);
    if (!base) {
        const std::string error = "parámetros de línea inválidos: \"" + a.parametros + "\"";
        c.Decir(error);
        c.json[QStringLiteral("error")] = QString::fromStdString(error);
        return kSalidaUso;
    }
    std::vector<int> velocidades = a.velocidades;
    if (velocidades.empty()) velocidades.push_back(base->baudios);

    // Each candidate is examined before the search starts; the ones another
    // program holds are passed over with the reason it gives.
    std::vector<InfoPuerto> examinados;
    PedidoBusqueda pedido;
    for (const std::string& puerto : Candidatos(a)) {
        examinados.push_back(ExaminarPuerto(QString::fromLocal8Bit(puerto.c_str())));
        const InfoPuerto& info = examinados.back();
        pedido.candidatos.push_back(CandidatoBusqueda{puerto, info.estado == EstadoPuerto::Libre,
                                                      TextoEstado(info).toStdString()});
    }
    for (int velocidad : velocidades) {
        Parametros p = *base;
        p.baudios = velocidad;
        pedido.ajustes.push_back(TextoDeParametros(p));
    }

    QJsonArray hallados, intentos;
    QJsonObject intento;  // the JSON of the port being tried
    pedido.probar = [&](const std::string& puerto, const std::string& ajustes) {
        intento = QJsonObject();
        return ProbarEn(c, puerto, ajustes, a, intento);
    };
    pedido.alSaltear = [&](const SalteoBusqueda& s) {
        const InfoPuerto& info = examinados[s.candidato];
        std::optional<PoseedorPuerto> poseedor;
        if (info.poseedor)
            poseedor = PoseedorPuerto{info.poseedor->pid, info.poseedor->nombre.toStdString()};
        intentos.append(QJsonObject{
            {QStringLiteral("port"), info.ruta},
            {QStringLiteral("verdict"), QStringLiteral("skipped")},
            {QStringLiteral("openFailure"),
             FalloDeApertura(ClaveEstado(info.estado), poseedor, s.motivo)},
        });
        if (!a.json) c.Informar(s.puerto + ": se saltea, " + s.motivo);
    };
    pedido.alIntentar = [&](const IntentoBusqueda& i) {
        intentos.append(intento);
        if (!a.json) c.Informar(i.puerto + " a " + i.ajustes + ": " + TextoVeredicto(i.resultado));
    };
    for (const IntentoBusqueda& h : BuscarImpresora(pedido).hallados)
        hallados.append(
            QJsonObject{{QStringLiteral("port"), QString::fromLocal8Bit(h.puerto.c_str())},
                        {QStringLiteral("settings"), QString::fromStdString(h.ajustes)}});
    c.json[QStringLiteral("found")] = hallados;
    c.json[QStringLiteral("tried")] = intentos;
    if (hallados.isEmpty()) {
        c.Decir("la impresora no respondió en ningún puerto probado");
        return kSalidaComunicacion;
    }
    if (a.guardar) {
        const std::string puerto =
            hallados.first().toObject()[QStringLiteral("port")].toString().toStdString();
        const EleccionPuerto::Resultado guardado = EleccionDeLaEstacion(c.entorno).Guardar(puerto);
        // Found but not saved: `found` names the port, `saved` is null and
        // `saveError` says why; the status is the saved choice's own, 78.
        c.json[QStringLiteral("saved")] =
            guardado.guardado ? QJsonValue(guardado.archivo) : QJsonValue(QJsonValue::Null);
        if (!guardado.guardado) {
            c.json[QStringLiteral("saveError")] = guardado.error;
            c.Decir("la impresora respondió en " + puerto + ", pero no se pudo guardar como el " +
                    "puerto de esta estación: " + guardado.error.toStdString());
            return kSalidaConfiguracion;
        }
        if (!a.json)
            c.Informar(puerto + " quedó guardado como el puerto de esta estación en " +
                       guardado.archivo.toStdString());
    }
    return 0;
}

}  // namespace cotelor
