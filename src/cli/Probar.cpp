/*
 * Checks whether the printer answers on one port, and searches many ports for it. ProbarEn runs a
 * single check at one address with one settings text and writes that try into the JSON object it
 * is given. Probar picks the request's port, applies the same refusals and simulator start as a
 * request, and runs one check. Buscar builds a search from the settings and speeds, and
 * BuscarImpresora calls back into it. Its probar callback refills the shared `intento` object for
 * each try, and alIntentar then appends that object to `tried`, so each try's JSON is recorded
 * once.
 */
#include "cli/Probar.h"

#include <QJsonArray>
#include <optional>

#include "cli/ClavesJson.h"
#include "cli/Consola.h"
#include "cli/Pedido.h"
#include "fiscal/actions/AccionesPuerto.h"
#include "fiscal/commands/Busqueda.h"
#include "fiscal/commands/pfComandos.h"
#include "platform/interfaces/Parametros.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"

namespace cotelor {

// Fills only the keys that fit the verdict, so a reader of the JSON can tell the cases apart by
// which keys are present.
ResultadoSondeo ProbarEn(const Corrida& c, const DireccionPuerto& direccion,
                         const std::string& ajustes, const Argumentos& a, QJsonObject& intento) {
    intento[json::kPort] = QString::fromLocal8Bit(direccion.Texto().c_str());
    intento[json::kSettings] = QString::fromStdString(ajustes);
    LineaConsola linea(c, direccion, a.traza, a.esperaMaxima);
    // The port itself is closed after the check: the trace does not note it.
    const PruebaPuerto prueba =
        ProbarPuerto(linea.enlace, linea.Puerto(), ajustes,
                     [&](const Apertura& apertura) { linea.Decir(ajustes, apertura); });
    const ResultadoSondeo& r = prueba.resultado;
    // The reason for an open failure is written only when the port did not open; a port that
    // opened has no such key.
    if (!prueba.apertura.abierto) intento[json::kOpenFailure] = FalloDeApertura(prueba.apertura);
    intento[json::kVerdict] = json::ClaveVeredicto(r.veredicto);
    intento[json::kText] = QString::fromStdString(TextoVeredicto(r));
    // The status words as they came, also when they cannot be read.
    if (r.veredicto == VeredictoSondeo::Responde ||
        r.veredicto == VeredictoSondeo::EstadoIlegible) {
        intento[json::kPrinterStatus] = Latin1(r.estadoImpresora);
        intento[json::kFiscalStatus] = Latin1(r.estadoFiscal);
    }
    // Whether the fiscal state is correct is meaningful only when the printer answered.
    if (r.veredicto == VeredictoSondeo::Responde) intento[json::kFiscalOk] = r.estadoCorrecto;
    if (r.veredicto == VeredictoSondeo::TextoDelServidor)
        intento[json::kServerText] = QString::fromStdString(r.textoServidor);
    // A frame that never left the port gets its write failure spelled out from the `noSalio` and
    // `red` details.
    if (r.veredicto == VeredictoSondeo::NoEnviada)
        intento[json::kFailureText] = QString::fromStdString(TextoFalloEscritura(r.noSalio, r.red));
    return r;
}

int Probar(Corrida& c, const Argumentos& a) {
    c.json[json::kCommand] = json::kProbar;
    const PuertoDeCorrida puerto = PuertoPedido(c, a);
    // Set before the refusal check so a refused run still names the port; a successful check later
    // replaces this with the text of the address that was actually opened.
    c.json[json::kPort] = QString::fromLocal8Bit(puerto.nombre.c_str());
    // A refusal has already been said and put in the JSON, so its code is returned as it is.
    if (const auto rechazo = RechazarPuerto(c, puerto)) return *rechazo;
    SimuladorIncorporado simulador;
    // The simulator is declared in this scope so it stays alive while ProbarEn talks to its
    // device.
    const std::optional<DireccionPuerto> direccion = DireccionParaEnviar(c, puerto, simulador);
    // When the simulator did not start, the console already says so, and the run ends as a
    // communication failure.
    if (!direccion) return kSalidaComunicacion;
    const std::string& dispositivo = direccion->Texto();
    QJsonObject intento;
    const ResultadoSondeo r = ProbarEn(c, *direccion, a.parametros, a, intento);
    // Each key of the try is copied into the run's JSON, and same-named keys such as the port are
    // overwritten.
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
    // Every verdict other than Responde, including NoAbre, ends with the communication exit code.
    return responde ? 0 : kSalidaComunicacion;
}

int Buscar(Corrida& c, const Argumentos& a) {
    c.json[json::kCommand] = json::kBuscar;
    // The settings text is parsed once. Only the speed varies between tries, so a text that cannot
    // be read stops the run as a usage error before any port is touched.
    const std::optional<Parametros> base = LeerParametros(a.parametros);
    if (!base) {
        const std::string error = "parámetros de línea inválidos: \"" + a.parametros + "\"";
        c.Decir(error);
        c.json[json::kError] = QString::fromStdString(error);
        return kSalidaUso;
    }
    std::vector<int> velocidades = a.velocidades;
    // With no speeds given, the search uses just the base speed from the settings.
    if (velocidades.empty()) velocidades.push_back(base->baudios);

    // The ports named are read once; each candidate is examined before the
    // search starts, and the ones another program holds are passed over with
    // the reason it gives.
    std::vector<LecturaDireccion> nombrados;
    for (const std::string& d : a.dispositivos) nombrados.push_back(LeerDireccion(d));
    const std::vector<InfoPuerto> examinados = PuertosParaBuscar(nombrados);
    PedidoBusqueda pedido;
    pedido.candidatos = CandidatosDeBusqueda(examinados);
    // One settings text per speed, otherwise identical: speeds 9600 and 19200 give two texts that
    // differ only in baud rate.
    for (int velocidad : velocidades) {
        Parametros p = *base;
        p.baudios = velocidad;
        pedido.ajustes.push_back(TextoDeParametros(p));
    }

    QJsonArray hallados, intentos;
    QJsonObject intento;  // the JSON of the port being tried
    // A candidate is named by its full path, as examined: read again, it stays.
    pedido.probar = [&](const std::string& puerto, const std::string& ajustes) {
        // Reset for each try, because alIntentar appends whatever this callback left in the
        // object.
        intento = QJsonObject();
        return ProbarEn(c, *LeerDireccion(puerto), ajustes, a, intento);
    };
    pedido.alSaltear = [&](const SalteoBusqueda& s) {
        // `s.candidato` indexes `examinados`, since the candidates were built from that list in
        // order.
        const InfoPuerto& info = examinados[s.candidato];
        const MotivoApertura motivo{info.estado, info.poseedor, s.motivo,
                                    info.detalle.toStdString()};
        // A skipped port is still listed among the tries, with the verdict "skipped" and the
        // holder's reason.
        intentos.append(QJsonObject{
            {json::kPort, info.ruta},
            {json::kVerdict, json::kSkipped},
            {json::kOpenFailure, FalloDeApertura(motivo)},
        });
        if (!a.json) c.Informar(s.puerto + ": se saltea, " + s.motivo);
    };
    pedido.alIntentar = [&](const IntentoBusqueda& i) {
        intentos.append(intento);
        if (!a.json) c.Informar(i.puerto + " a " + i.ajustes + ": " + TextoVeredicto(i.resultado));
    };
    for (const IntentoBusqueda& h : BuscarImpresora(pedido).hallados)
        hallados.append(QJsonObject{{json::kPort, QString::fromLocal8Bit(h.puerto.c_str())},
                                    {json::kSettings, QString::fromStdString(h.ajustes)}});
    c.json[json::kFound] = hallados;
    c.json[json::kTried] = intentos;
    // With no port answering, nothing is saved, even with --guardar.
    if (hallados.isEmpty()) {
        c.Decir("la impresora no respondió en ningún puerto probado");
        return kSalidaComunicacion;
    }
    if (a.guardar) {
        // The first port in `found` is the one saved as the workstation's choice.
        const std::string puerto =
            hallados.first().toObject()[json::kPort].toString().toStdString();
        const EleccionPuerto::Resultado guardado = EleccionDeLaEstacion(c.entorno).Guardar(puerto);
        // Found but not saved: `found` names the port, `saved` is null and
        // `saveError` says why; the status is the saved choice's own, 78.
        c.json[json::kSaved] =
            guardado.guardado ? QJsonValue(guardado.archivo) : QJsonValue(QJsonValue::Null);
        if (!guardado.guardado) {
            c.json[json::kSaveError] = guardado.error;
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
