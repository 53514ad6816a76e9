#include "cli/Pedido.h"

#include <QDate>
#include <QJsonArray>
#include <optional>

#include "cli/ClavesJson.h"
#include "cli/Consola.h"
#include "fiscal/commands/pfComandos.h"
#include "platform/desktop/FechaRegional.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/ports/EleccionPuerto.h"

namespace cotelor {

namespace {

// The month before today's.
std::chrono::year_month MesAnterior(const EntornoCli& e) {
    using namespace std::chrono;
    year_month_day hoy = e.hoy.value_or(year_month_day{});
    if (!e.hoy) {
        const QDate fecha = QDate::currentDate();
        hoy = year{fecha.year()} / month{static_cast<unsigned>(fecha.month())} /
              day{static_cast<unsigned>(fecha.day())};
    }
    return hoy.year() / hoy.month() - months{1};
}

struct Valores {
    std::string desde;
    std::string hasta;
    std::string tipo;
};

// Step: the values as the printer will get them, or nullopt after saying which
// one it would not get as written (nothing is sent then).
std::optional<Valores> LeerValores(const Corrida& c, const Argumentos& a, bool traza) {
    Valores v{a.desde, a.hasta, a.resumido ? "T" : "D"};
    if (a.mes || a.mesAnterior)
        std::tie(v.desde, v.hasta) = RangoDelMes(a.mes.value_or(MesAnterior(c.entorno)));
    const std::pair<const char*, std::string*> campos[] = {{"Desde", &v.desde},
                                                           {"Hasta", &v.hasta}};
    if (a.comando != "fechas") {
        for (auto [campo, texto] : campos) {
            // Unlike the window, which sends what its field holds, only what
            // the user surely meant goes out: 1 to 4 digits.
            const NumeroZLeido numero = LeerNumeroZ(
                QString::fromLocal8Bit(texto->c_str()).toStdU16String(), FormaNumeroZ::SoloDigitos);
            if (numero.problema == ProblemaNumeroZ::Ninguno) continue;
            c.Decir(std::string("«") + campo + "» " + MotivoNumeroZ(numero.problema, *texto) +
                    "; no se envió nada a la impresora");
            c.json[json::kError] =
                QStringLiteral("número Z inválido en %1").arg(QLatin1String(campo));
            return std::nullopt;
        }
        return v;
    }
    for (auto [campo, texto] : campos) {
        const FechaLeida fecha = LeerFecha(QString::fromLocal8Bit(texto->c_str()));
        // How the date was read, so that an ambiguous form is seen.
        if (fecha.fecha.isValid()) {
            c.json[campo == std::string("Desde") ? json::kFromDate : json::kToDate] =
                QJsonObject{{json::kText, QString::fromLocal8Bit(texto->c_str())},
                            {json::kDay, fecha.fecha.day()},
                            {json::kMonth, fecha.fecha.month()},
                            {json::kYear, fecha.fecha.year()}};
            if (traza)
                c.Decir(std::string("traza: «") + campo + "» \"" + *texto + "\" se leyó como " +
                        FechaEnPalabras(fecha.fecha).toStdString() +
                        (fecha.aammdd.empty() ? std::string() : " (" + fecha.aammdd + ")"));
        }
        if (fecha.problema == ProblemaFecha::Ninguno) {
            *texto = fecha.aammdd;
            continue;
        }
        const QString escrito = QString::fromLocal8Bit(texto->c_str());
        c.Decir(std::string("«") + campo + "» " + MotivoFecha(fecha, escrito).toStdString() +
                "; no se envió nada a la impresora");
        c.json[json::kError] = QStringLiteral("fecha inválida en %1").arg(QLatin1String(campo));
        return std::nullopt;
    }
    return v;
}

// Step: what the command did, for the user, the JSON and the log.
int Informar(const Corrida& c, const Argumentos& a, LineaConsola& linea, const ResultadoComando& r,
             PedidoRegistrado& pedido) {
    pedido.campos.assign(r.campos.begin(), r.campos.end());
    // The status words as they came, also when they could not be read and the
    // boxes show them emptied.
    pedido.estadoImpresora = r.recibidos.impresora;
    pedido.estadoFiscal = r.recibidos.fiscal;
    c.json[json::kFrom] = Latin1(r.campos[0]);
    c.json[json::kTo] = Latin1(r.campos[1]);
    c.json[json::kType] = Latin1(r.campos[2]);
    c.json[json::kPrinterStatus] = Latin1(r.recibidos.impresora);
    c.json[json::kFiscalStatus] = Latin1(r.recibidos.fiscal);
    int codigo = 0;
    if (!r.Exito()) {
        PFMuestraFalloComando(linea.plataforma, r);
        // 1: the printer answered and its status failed; 2: the exchange failed.
        codigo = r.aceptado ? kSalidaErrorFiscal : kSalidaComunicacion;
        if (!r.aceptado) {
            pedido.fallo = json::ClaveMotivo(r.motivo);
            c.json[json::kFailure] = QString::fromStdString(pedido.fallo);
        }
        // Why the frame did not go out: a port that did not open was already
        // said with its reason; anything else is said here.
        if (r.motivo == MotivoFallo::EscrituraFallida) {
            const QString abrir = pedido.falloApertura[json::kText].toString();
            std::string porQue = "el puerto no se pudo abrir: " + abrir.toStdString();
            if (abrir.isEmpty()) {
                porQue = TextoFalloEscritura(r.noSalio, !linea.Puerto().LineaPropia());
                c.Decir("La trama no salió: " + porQue + ".");
            }
            c.json[json::kFailureText] = QString::fromStdString(porQue);
        }
    } else if (!a.json) {
        c.Informar("La impresora aceptó el comando. ESTADO IMPRESORA: " + r.estadoImpresora +
                   ", ESTADO FISCAL: " + r.estadoFiscal);
    }
    QJsonArray cajas;
    for (const auto& caja : linea.plataforma.Cajas())
        cajas.append(
            QJsonObject{{json::kTitle, Latin1(caja.titulo)}, {json::kText, Latin1(caja.texto)}});
    c.json[json::kMessages] = cajas;
    return codigo;
}

}  // namespace

EleccionPuerto EleccionDeLaEstacion(const EntornoCli& entorno) {
    QStringList carpetas;
    for (const std::string& carpeta : entorno.carpetasEleccion)
        carpetas << QString::fromStdString(carpeta);
    if (carpetas.isEmpty()) carpetas = CarpetasDeLaEstacion();
    return EleccionPuerto(carpetas, ProveedorIdentidad().Identidad());
}

PuertoDeCorrida PuertoPedido(const Corrida& c, const Argumentos& a) {
    if (a.simulador)
        return {{"simulador", std::nullopt, OrigenPuerto::Simulador, {}}, "simulador", {}};
    // Every output names the device by its full path ("ttyS0" is /dev/ttyS0).
    return ElegirPuertoDeCorrida(a.puerto, EleccionDeLaEstacion(c.entorno));
}

std::optional<int> RechazarPuerto(const Corrida& c, const PuertoDeCorrida& puerto) {
    const int salida = puerto.Salida();
    if (salida == 0) return std::nullopt;
    if (!puerto.errorOpcion.empty()) {
        c.Decir(puerto.errorOpcion);
        c.json[json::kError] = QString::fromStdString(puerto.errorOpcion);
        return salida;
    }
    // A broken choice is never replaced by a guess: nothing is sent.
    c.Decir(puerto.elegido.error.toStdString() +
            ". Corríjalo en el diálogo Puerto (F2) de la ventana o dé el puerto con --puerto; no "
            "se envió nada a la impresora");
    c.json[json::kError] = puerto.elegido.error;
    return salida;
}

std::optional<DireccionPuerto> DireccionParaEnviar(const Corrida& c, const PuertoDeCorrida& puerto,
                                                   SimuladorIncorporado& simulador) {
    if (puerto.elegido.origen != OrigenPuerto::Simulador) return puerto.elegido.valor;
    const std::string dispositivo = simulador.Iniciar();
    if (dispositivo.empty()) {
        c.Decir("no se pudo iniciar el simulador: " + simulador.Error());
        return std::nullopt;
    }
    return *LeerDireccion(dispositivo);
}

int Pedido(Corrida& c, const Argumentos& a, PedidoRegistrado& pedido) {
    c.json[json::kCommand] = QString::fromStdString(a.comando);
    // Named before anything else, so even a refused request's log line says it.
    const PuertoDeCorrida puerto = PuertoPedido(c, a);
    pedido.puerto = puerto.nombre;
    c.json[json::kPort] = QString::fromLocal8Bit(pedido.puerto.c_str());

    // The values are checked before the port is touched: one that the printer
    // would not get as written sends nothing.
    const std::optional<Valores> valores = LeerValores(c, a, a.traza);
    if (!valores) return kSalidaUso;
    if (const auto rechazo = RechazarPuerto(c, puerto)) return *rechazo;

    SimuladorIncorporado simulador;
    const std::optional<DireccionPuerto> direccion = DireccionParaEnviar(c, puerto, simulador);
    if (!direccion) {
        c.json[json::kError] = json::kErrorSimulador;
        return kSalidaComunicacion;
    }
    if (a.simulador) {
        pedido.puerto = direccion->Texto();
        c.json[json::kPort] = QString::fromLocal8Bit(pedido.puerto.c_str());
    }

    // What is about to go out, so a request cut short by a signal still names it.
    pedido.campos = {valores->desde, valores->hasta, valores->tipo};
    LineaConsola linea(c, *direccion, a.traza, a.esperaMaxima);
    const PedidoAuditoria auditoria{a.comando == "fechas", valores->desde, valores->hasta,
                                    valores->tipo};
    const auto alAbrir = [&](const Apertura& apertura) {
        linea.Decir(a.parametros, apertura);
        if (!apertura.abierto) {
            // The exchange that follows reports the communication error, as the
            // window does; the reason is kept for the JSON and the log.
            pedido.falloApertura = FalloDeApertura(apertura);
            c.json[json::kOpenFailure] = pedido.falloApertura;
        }
        // A person at a terminal is told the request is waiting, and why (a
        // printer printing a long report says it is busy for minutes); scripts,
        // cron and the trace, which writes each busy notice itself, are not.
        if (!a.json && !a.silencioso && !a.traza && EsTerminal(c.entorno.errores))
            linea.plataforma.MostrarEspera([&linea] { return linea.enlace.AvisosDeOcupada(); });
    };
    const ResultadoComando r =
        PedirAuditoria(linea.enlace, a.parametros, auditoria, alAbrir).resultado;
    linea.plataforma.TerminarEspera();
    return Informar(c, a, linea, r, pedido);
}

}  // namespace cotelor
