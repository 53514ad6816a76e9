#include "cli/Principal.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "cli/Argumentos.h"
#include "cli/Consola.h"
#include "cli/Registro.h"
#include "fiscal/commands/pfComandos.h"
#include "fiscal/shared/pfConstantes.h"
#include "platform/desktop/FechaRegional.h"
#include "platform/desktop/FinOrdenado.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/interfaces/Parametros.h"
#include "platform/network/DireccionTcp.h"
#include "platform/ports/AbrirPuerto.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"
#include "platform/ports/ListaPuertos.h"
#include "platform/serial/PuertoQt.h"
#include "simulator/SimuladorIncorporado.h"

namespace cotelor {
namespace {

// sysexits.h: usage error and internal software error.
constexpr int kSalidaUso = 64;
constexpr int kSalidaFalla = 70;
constexpr int kSalidaConfiguracion = 78;

void Decir(const EntornoCli& e, const std::string& texto) {
    std::fprintf(e.errores, "cotelor-cli: %s\n", texto.c_str());
    std::fflush(e.errores);
}

void EscribirJson(const EntornoCli& e, const QJsonObject& objeto) {
    const QByteArray json = QJsonDocument(objeto).toJson(QJsonDocument::Compact);
    std::fprintf(e.salida, "%s\n", json.constData());
    std::fflush(e.salida);
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// A Z-closure number as the window's field takes it: digits only, at most as many
// as the printer's field holds, so nothing is cut off on the way.
bool EsNumeroZ(const std::string& texto) {
    return !texto.empty() && texto.size() <= kAnchoNumeroZ &&
           std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// --puerto, else this workstation's saved choice, else the first serial port.
PuertoElegido PuertoDelPedido(const EntornoCli& e, const Argumentos& a) {
    QStringList carpetas;
    for (const std::string& c : e.carpetasEleccion) carpetas << QString::fromStdString(c);
    if (carpetas.isEmpty()) carpetas = CarpetasDeLaEstacion();
    return ElegirPuerto(a.puerto, EleccionPuerto(carpetas, ProveedorIdentidad().Identidad()));
}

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

int Ejecutar(const EntornoCli& e, const Argumentos& a, QJsonObject& json,
             PedidoRegistrado& pedido) {
    json[QStringLiteral("command")] = QString::fromStdString(a.comando);
    if (a.puerto) {
        if (const std::string error = ValidarDireccion(*a.puerto); !error.empty()) {
            Decir(e, error);
            json[QStringLiteral("error")] = QString::fromStdString(error);
            return kSalidaUso;
        }
    }

    // The values are checked before the port is touched: one that the printer
    // would not get as written sends nothing.
    std::string desde = a.desde;
    std::string hasta = a.hasta;
    if (a.mes || a.mesAnterior)
        std::tie(desde, hasta) = RangoDelMes(a.mes.value_or(MesAnterior(e)));
    const std::string tipo = a.resumido ? "T" : "D";
    if (a.comando == "fechas") {
        for (auto [campo, texto] : {std::pair{"Desde", &desde}, std::pair{"Hasta", &hasta}}) {
            const FechaLeida fecha = LeerFecha(QString::fromLocal8Bit(texto->c_str()));
            if (fecha.problema != ProblemaFecha::Ninguno) {
                const std::string motivo =
                    fecha.problema == ProblemaFecha::AnioFueraDeRango
                        ? "tiene un año fuera de " + std::to_string(kPrimerAnio) + " a " +
                              std::to_string(kUltimoAnio) +
                              " (la impresora guarda sólo dos cifras del año y lo leería como "
                              "otro)"
                        : "no es una fecha válida; escríbala como " + FormaDeFecha().toStdString();
                Decir(e, std::string("«") + campo + "» " + motivo + ": \"" + *texto +
                             "\"; no se envió nada a la impresora");
                json[QStringLiteral("error")] =
                    QStringLiteral("fecha inválida en %1").arg(QLatin1String(campo));
                return kSalidaUso;
            }
            *texto = fecha.aammdd;
        }
    } else {
        for (auto [campo, texto] : {std::pair{"Desde", &desde}, std::pair{"Hasta", &hasta}}) {
            if (!EsNumeroZ(*texto)) {
                Decir(e, std::string("«") + campo + "» no es un número de cierre Z: \"" + *texto +
                             "\" (se esperan de 1 a " + std::to_string(kAnchoNumeroZ) +
                             " dígitos); no se envió nada a la impresora");
                json[QStringLiteral("error")] =
                    QStringLiteral("número Z inválido en %1").arg(QLatin1String(campo));
                return kSalidaUso;
            }
        }
    }

    SimuladorIncorporado simulador;
    std::string dispositivo;
    if (a.simulador) {
        dispositivo = simulador.Iniciar();
        if (dispositivo.empty()) {
            Decir(e, "no se pudo iniciar el simulador: " + simulador.Error());
            json[QStringLiteral("error")] = QStringLiteral("simulador");
            return 2;
        }
    } else {
        const PuertoElegido elegido = PuertoDelPedido(e, a);
        dispositivo = elegido.direccion;
        if (!elegido.error.isEmpty()) {
            // A broken choice is never replaced by a guess: nothing is sent.
            Decir(e, elegido.error.toStdString() +
                         ". Corríjalo en el diálogo Puerto (F2) de la ventana o dé el puerto con "
                         "--puerto; no se envió nada a la impresora");
            json[QStringLiteral("port")] = QString::fromLocal8Bit(dispositivo.c_str());
            json[QStringLiteral("error")] = elegido.error;
            pedido.puerto = dispositivo;
            return kSalidaConfiguracion;
        }
    }
    json[QStringLiteral("port")] = QString::fromLocal8Bit(dispositivo.c_str());
    pedido.puerto = dispositivo;

    PlataformaConsola plataforma(e.errores, e.escalaReloj);
    FormularioConsola formulario(CrearPuerto(dispositivo, e.escalaReloj),
                                 a.traza ? e.errores : nullptr);
    EnlaceFiscal enlace(formulario, plataforma);
    PuertoSerie& puerto = formulario.prf_port();
    // Told to end mid-request, the port is let go of first (lock file, flock,
    // exclusive open), so the billing program finds it free.
    const FinOrdenado fin([&formulario] { formulario.Puerto().SetPortOpen(false); });

    if (!formulario.Puerto().Settings(a.parametros))
        Decir(e, "aviso: parámetros de línea rechazados: \"" + a.parametros + "\"; se usan \"" +
                     kParametrosPorDefecto + "\"");
    if (EsDireccionTcp(dispositivo))
        formulario.Anotar("puerto de red " + dispositivo +
                          ": la velocidad, la paridad y los bits los fija el servidor; los "
                          "parámetros de línea sólo se validan");
    AbrirPuertoConAjustes(puerto, a.parametros);
    // A serial line may open and keep what it can do instead of what was asked.
    if (const auto* serie = dynamic_cast<const PuertoQt*>(&formulario.Puerto());
        serie != nullptr && puerto.PortOpen()) {
        const std::optional<Parametros> pedidos = LeerParametros(a.parametros);
        if (pedidos && !(*pedidos == serie->Ajustes()))
            Decir(e, "aviso: la línea no toma los parámetros \"" + a.parametros + "\"; siguen \"" +
                         TextoDeParametros(serie->Ajustes()) + "\"");
    }
    if (!puerto.PortOpen())
        Decir(e, "no se pudo abrir el puerto " + dispositivo + ": " + puerto.UltimoFalloTexto() +
                     "; no se envió nada a la impresora");

    const ResultadoComando r = a.comando == "fechas"
                                   ? PFCierresPorFecha(enlace, desde, hasta, tipo)
                                   : PFCierresPorNumero(enlace, desde, hasta, tipo);
    // The request as it went on the wire: the fields the command built.
    pedido.campos.assign(r.campos.begin(), r.campos.end());
    json[QStringLiteral("from")] = Latin1(r.campos[0]);
    json[QStringLiteral("to")] = Latin1(r.campos[1]);
    json[QStringLiteral("type")] = Latin1(r.campos[2]);
    int codigo = 0;
    if (!r.Exito()) {
        PFMuestraFalloComando(plataforma, r);
        // 1: the printer answered and its status failed; 2: the exchange failed.
        codigo = r.aceptado ? 1 : 2;
    } else if (!a.json) {
        std::fprintf(e.salida,
                     "La impresora aceptó el comando. ESTADO IMPRESORA: %s, ESTADO FISCAL: %s\n",
                     r.estadoImpresora.c_str(), r.estadoFiscal.c_str());
    }

    json[QStringLiteral("printerStatus")] = Latin1(r.estadoImpresora);
    json[QStringLiteral("fiscalStatus")] = Latin1(r.estadoFiscal);
    pedido.estadoImpresora = r.estadoImpresora;
    pedido.estadoFiscal = r.estadoFiscal;
    QJsonArray cajas;
    for (const auto& caja : plataforma.Cajas())
        cajas.append(QJsonObject{{QStringLiteral("title"), Latin1(caja.titulo)},
                                 {QStringLiteral("text"), Latin1(caja.texto)}});
    json[QStringLiteral("messages")] = cajas;
    return codigo;
}

QString Hex4(quint16 valor) {
    return QStringLiteral("%1").arg(valor, 4, 16, QLatin1Char('0'));
}

QString ClaveEstado(EstadoPuerto estado) {
    switch (estado) {
        case EstadoPuerto::Libre:
            return QStringLiteral("free");
        case EstadoPuerto::EnUso:
            return QStringLiteral("inUse");
        case EstadoPuerto::Permiso:
            return QStringLiteral("permissionDenied");
        case EstadoPuerto::Ausente:
            return QStringLiteral("absent");
        case EstadoPuerto::NoEsPuerto:
            return QStringLiteral("notAPort");
        case EstadoPuerto::Error:
            break;
    }
    return QStringLiteral("error");
}

// cotelor-cli puertos: every serial port, or the ones named, and whether each
// can be opened now. Nothing is written to any of them.
int Puertos(const EntornoCli& e, const Argumentos& a, QJsonObject& json) {
    json[QStringLiteral("command")] = QStringLiteral("puertos");
    for (const std::string& d : a.dispositivos) {
        if (!EsDireccionTcp(d)) continue;
        const std::string error = "puertos examina puertos serie: " + d +
                                  " es una dirección de red, y probarla ocuparía el puerto "
                                  "del servidor";
        Decir(e, error);
        json[QStringLiteral("error")] = QString::fromStdString(error);
        return kSalidaUso;
    }
    std::vector<InfoPuerto> lista;
    if (a.dispositivos.empty()) lista = ListarPuertos();
    for (const std::string& d : a.dispositivos)
        lista.push_back(ExaminarPuerto(QString::fromLocal8Bit(d.c_str())));

    QJsonArray puertos;
    std::string texto;
    const auto renglon = [&texto](const char* nombre, const QString& valor) {
        if (valor.isEmpty()) return;
        char etiqueta[32];
        std::snprintf(etiqueta, sizeof etiqueta, "  %-17s", nombre);
        texto += etiqueta + valor.toLocal8Bit().toStdString() + "\n";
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

        texto += p.ruta.toLocal8Bit().toStdString() + "\n";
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
        if (lista.empty()) texto = "No se encontró ningún puerto serie.\n";
        std::fputs(texto.c_str(), e.salida);
        std::fflush(e.salida);
    }
    return 0;
}

}  // namespace

int Principal(const std::vector<std::string>& args, const EntornoCli& e) {
    const bool conJson = std::find(args.begin(), args.end(), "--json") != args.end();
    QJsonObject json;
    int codigo = 0;
    Registro registro;
    bool registrando = false;
    PedidoRegistrado pedido;
    try {
        const auto leidos = LeerArgumentos(args);
        if (const auto* error = std::get_if<ErrorDeUso>(&leidos)) {
            Decir(e, error->mensaje);
            Decir(e, "pruebe «cotelor-cli --help»");
            json[QStringLiteral("error")] = QString::fromStdString(error->mensaje);
            codigo = kSalidaUso;
        } else {
            const Argumentos& a = std::get<Argumentos>(leidos);
            switch (a.accion) {
                case Argumentos::Accion::Ayuda:
                    std::fputs(TextoDeAyuda(DispositivoPorDefecto()).c_str(), e.salida);
                    return 0;
                case Argumentos::Accion::Version:
                    std::fprintf(e.salida, "cotelor-cli %s\n", COTELOR_VERSION);
                    return 0;
                case Argumentos::Accion::Ejecutar: {
                    // The log is opened before anything is sent: a log that
                    // cannot be written stops the request.
                    if (a.registro && !registro.Abrir(*a.registro)) {
                        Decir(e, "no se puede escribir en el registro «" + *a.registro + "» (" +
                                     registro.Error() + "); no se envió nada a la impresora");
                        json[QStringLiteral("error")] = QStringLiteral("registro");
                        codigo = kSalidaUso;
                        break;
                    }
                    registrando = a.registro.has_value();
                    pedido.hora = HoraLocalIso();
                    pedido.puesto = ProveedorIdentidad().Identidad();
                    pedido.comando = a.comando;
                    codigo = Ejecutar(e, a, json, pedido);
                    break;
                }
                case Argumentos::Accion::Puertos:
                    codigo = Puertos(e, a, json);
                    break;
            }
        }
    } catch (const std::exception& falla) {
        Decir(e, std::string("falla interna, la operación se interrumpió: ") + falla.what());
        json[QStringLiteral("error")] = QString::fromLocal8Bit(falla.what());
        codigo = kSalidaFalla;
    } catch (...) {
        Decir(e, "falla interna desconocida, la operación se interrumpió");
        codigo = kSalidaFalla;
    }
    if (registrando && !registro.Agregar(pedido, codigo))
        Decir(e,
              "no se pudo agregar la línea de este pedido al registro (" + registro.Error() + ")");
    if (conJson) {
        json[QStringLiteral("ok")] = codigo == 0;
        json[QStringLiteral("exitCode")] = codigo;
        EscribirJson(e, json);
    }
    return codigo;
}

}  // namespace cotelor
