#include "Principal.h"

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

#include "AbrirPuerto.h"
#include "Argumentos.h"
#include "Consola.h"
#include "FechaRegional.h"
#include "Parametros.h"
#include "ProveedorIdentidad.h"
#include "Registro.h"
#include "SimuladorIncorporado.h"
#include "VinculoEnlace.h"
#include "pfComandos.h"
#include "pfConstantes.h"

namespace cotelor {
namespace {

// sysexits.h: usage error and internal software error.
constexpr int kSalidaUso = 64;
constexpr int kSalidaFalla = 70;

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

std::string MotivoDeApertura(const PuertoSerie& puerto, const std::string& dispositivo) {
    const std::string sistema =
        puerto.UltimoFalloTexto().empty() ? std::string() : " (" + puerto.UltimoFalloTexto() + ")";
    switch (puerto.UltimoFallo()) {
        case FalloApertura::Ausente:
            return "el dispositivo no existe" + sistema;
        case FalloApertura::EnUso:
            return "el puerto está en uso por otro programa" + sistema;
        case FalloApertura::Permiso: {
            QString grupo = QFileInfo(QString::fromLocal8Bit(dispositivo.c_str())).group();
            if (grupo.isEmpty() || grupo == QLatin1String("root"))
                grupo = QStringLiteral("dialout");
            QString usuario = qEnvironmentVariable("USER");
            if (usuario.isEmpty()) usuario = QStringLiteral("$USER");
            return "permiso denegado" + sistema +
                   ". En Linux, agregue su usuario al grupo del dispositivo (sudo usermod -aG " +
                   grupo.toStdString() + " " + usuario.toStdString() +
                   ") y vuelva a iniciar la sesión";
        }
        case FalloApertura::Otro:
        case FalloApertura::Ninguno:
            break;
    }
    return "error del sistema" + sistema;
}

// A Z-closure number as the window's field takes it: digits only, at most as many
// as the printer's field holds, so nothing is cut off on the way.
bool EsNumeroZ(const std::string& texto) {
    return !texto.empty() && texto.size() <= kAnchoNumeroZ &&
           std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The data fields of the last command, without their FS separators.
std::vector<std::string> CamposEnviados() {
    std::vector<std::string> campos;
    for (char c : pfCampos) {
        if (c == FS)
            campos.emplace_back();
        else if (!campos.empty())
            campos.back() += c;
    }
    return campos;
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

    // The values are checked before the port is touched: one that the printer
    // would not get as written sends nothing.
    std::string desde = a.desde;
    std::string hasta = a.hasta;
    if (a.mes || a.mesAnterior)
        std::tie(desde, hasta) = RangoDelMes(a.mes.value_or(MesAnterior(e)));
    const std::string tipo = a.resumido ? "T" : "D";
    if (a.comando == "fechas") {
        for (auto [campo, texto] : {std::pair{"Desde", &desde}, std::pair{"Hasta", &hasta}}) {
            const std::optional<std::string> fecha =
                FechaAAMMDD(QString::fromLocal8Bit(texto->c_str()));
            if (!fecha) {
                Decir(e, std::string("«") + campo + "» no es una fecha válida: \"" + *texto +
                             "\"; no se envió nada a la impresora");
                json[QStringLiteral("error")] =
                    QStringLiteral("fecha inválida en %1").arg(QLatin1String(campo));
                return kSalidaUso;
            }
            *texto = *fecha;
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
    std::string dispositivo = a.puerto.value_or(DispositivoPorDefecto());
    if (a.simulador) {
        dispositivo = simulador.Iniciar();
        if (dispositivo.empty()) {
            Decir(e, "no se pudo iniciar el simulador: " + simulador.Error());
            json[QStringLiteral("error")] = QStringLiteral("simulador");
            return 2;
        }
    }
    json[QStringLiteral("port")] = QString::fromLocal8Bit(dispositivo.c_str());
    pedido.puerto = dispositivo;

    PlataformaConsola plataforma(e.errores, e.escalaReloj);
    FormularioConsola formulario(dispositivo, a.traza ? e.errores : nullptr);
    const VinculoEnlace vinculo(formulario, plataforma);
    PuertoSerie& puerto = formulario.prf_port();

    if (!formulario.Puerto().Settings(a.parametros))
        Decir(e, "aviso: parámetros de línea rechazados: \"" + a.parametros + "\"; se usan \"" +
                     kParametrosPorDefecto + "\"");
    AbrirPuertoConAjustes(puerto, a.parametros);
    if (!puerto.PortOpen())
        Decir(e, "no se pudo abrir el puerto " + dispositivo + ": " +
                     MotivoDeApertura(puerto, dispositivo));

    const bool ok = a.comando == "fechas" ? PFCierresPorFecha(desde, hasta, tipo)
                                          : PFCierresPorNumero(desde, hasta, tipo);
    // The request as it went on the wire: the fields the command built.
    const std::vector<std::string> campos = CamposEnviados();
    pedido.campos = campos;
    if (campos.size() == 3) {
        json[QStringLiteral("from")] = Latin1(campos[0]);
        json[QStringLiteral("to")] = Latin1(campos[1]);
        json[QStringLiteral("type")] = Latin1(campos[2]);
    }
    int codigo = 0;
    if (!ok) {
        PFMuestraFalloComando();
        // Slot 0 holds "0" after a failed exchange; after an accepted reply, its field count.
        codigo = pfRespuesta[0] == "0" ? 2 : 1;
    } else if (!a.json) {
        std::fprintf(e.salida,
                     "La impresora aceptó el comando. ESTADO IMPRESORA: %s, ESTADO FISCAL: %s\n",
                     pfRespuesta[1].c_str(), pfRespuesta[2].c_str());
    }

    json[QStringLiteral("printerStatus")] = Latin1(pfRespuesta[1]);
    json[QStringLiteral("fiscalStatus")] = Latin1(pfRespuesta[2]);
    pedido.estadoImpresora = pfRespuesta[1];
    pedido.estadoFiscal = pfRespuesta[2];
    QJsonArray cajas;
    for (const auto& caja : plataforma.Cajas())
        cajas.append(QJsonObject{{QStringLiteral("title"), Latin1(caja.titulo)},
                                 {QStringLiteral("text"), Latin1(caja.texto)}});
    json[QStringLiteral("messages")] = cajas;
    return codigo;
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
