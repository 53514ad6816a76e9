// cotelor-cli: asks the fiscal printer for its audit report of Z closures from
// the command line, through the same link and commands as the window.

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "AbrirPuerto.h"
#include "Argumentos.h"
#include "Consola.h"
#include "FechaRegional.h"
#include "Parametros.h"
#include "SimuladorIncorporado.h"
#include "pfComandos.h"
#include "pfComunicacion.h"
#include "pfConstantes.h"

namespace cotelor {
namespace {

// sysexits.h: usage error and internal software error.
constexpr int kSalidaUso = 64;
constexpr int kSalidaFalla = 70;

void Decir(const std::string& texto) {
    std::fprintf(stderr, "cotelor-cli: %s\n", texto.c_str());
    std::fflush(stderr);
}

void EscribirJson(QJsonObject objeto) {
    const QByteArray json = QJsonDocument(objeto).toJson(QJsonDocument::Compact);
    std::fprintf(stdout, "%s\n", json.constData());
    std::fflush(stdout);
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

// Clears the link's hooks into this run's objects however the run ends.
struct Enlace {
    Enlace(Plataforma& plataforma, Formulario& formulario) {
        pfPlataforma = &plataforma;
        pfFormulario = &formulario;
    }
    ~Enlace() {
        pfPlataforma = nullptr;
        pfFormulario = nullptr;
    }
    Enlace(const Enlace&) = delete;
    Enlace& operator=(const Enlace&) = delete;
};

int Ejecutar(const Argumentos& a, QJsonObject& json) {
    json[QStringLiteral("command")] = QString::fromStdString(a.comando);

    // Dates are checked before the port is touched: a date that is not one sends nothing.
    std::string desde = a.desde;
    std::string hasta = a.hasta;
    const std::string tipo = a.resumido ? "T" : "D";
    if (a.comando == "fechas") {
        for (auto [campo, texto] : {std::pair{"Desde", &desde}, std::pair{"Hasta", &hasta}}) {
            const std::optional<std::string> fecha =
                FechaAAMMDD(QString::fromLocal8Bit(texto->c_str()));
            if (!fecha) {
                Decir(std::string("«") + campo + "» no es una fecha válida: \"" + *texto +
                      "\"; no se envió nada a la impresora");
                json[QStringLiteral("error")] =
                    QStringLiteral("fecha inválida en %1").arg(QLatin1String(campo));
                return kSalidaUso;
            }
            *texto = *fecha;
        }
    }
    json[QStringLiteral("from")] = Latin1(desde);
    json[QStringLiteral("to")] = Latin1(hasta);
    json[QStringLiteral("type")] = Latin1(tipo);

    SimuladorIncorporado simulador;
    std::string dispositivo = a.puerto.value_or(DispositivoPorDefecto());
    if (a.simulador) {
        dispositivo = simulador.Iniciar();
        if (dispositivo.empty()) {
            Decir("no se pudo iniciar el simulador: " + simulador.Error());
            json[QStringLiteral("error")] = QStringLiteral("simulador");
            return 2;
        }
    }
    json[QStringLiteral("port")] = QString::fromLocal8Bit(dispositivo.c_str());

    PlataformaConsola plataforma;
    FormularioConsola formulario(dispositivo, a.traza);
    Enlace enlace(plataforma, formulario);
    PuertoSerie& puerto = formulario.prf_port();

    if (!formulario.Puerto().Settings(a.parametros))
        Decir("aviso: parámetros de línea rechazados: \"" + a.parametros + "\"; se usan \"" +
              kParametrosPorDefecto + "\"");
    AbrirPuertoConAjustes(puerto, a.parametros);
    if (!puerto.PortOpen())
        Decir("no se pudo abrir el puerto " + dispositivo + ": " +
              MotivoDeApertura(puerto, dispositivo));

    const bool ok = a.comando == "fechas" ? PFCierresPorFecha(desde, hasta, tipo)
                                          : PFCierresPorNumero(desde, hasta, tipo);
    int codigo = 0;
    if (!ok) {
        PFMuestraFalloComando();
        // Slot 0 holds "0" after a failed exchange; after an accepted reply, its field count.
        codigo = pfRespuesta[0] == "0" ? 2 : 1;
    } else if (!a.json) {
        std::printf("La impresora aceptó el comando. ESTADO IMPRESORA: %s, ESTADO FISCAL: %s\n",
                    pfRespuesta[1].c_str(), pfRespuesta[2].c_str());
    }

    json[QStringLiteral("printerStatus")] = Latin1(pfRespuesta[1]);
    json[QStringLiteral("fiscalStatus")] = Latin1(pfRespuesta[2]);
    QJsonArray cajas;
    for (const auto& caja : plataforma.Cajas())
        cajas.append(QJsonObject{{QStringLiteral("title"), Latin1(caja.titulo)},
                                 {QStringLiteral("text"), Latin1(caja.texto)}});
    json[QStringLiteral("messages")] = cajas;
    return codigo;
}

int Principal(const std::vector<std::string>& args) {
    const bool conJson = std::find(args.begin(), args.end(), "--json") != args.end();
    QJsonObject json;
    int codigo = 0;
    try {
        const auto leidos = LeerArgumentos(args);
        if (const auto* error = std::get_if<ErrorDeUso>(&leidos)) {
            Decir(error->mensaje);
            Decir("pruebe «cotelor-cli --help»");
            json[QStringLiteral("error")] = QString::fromStdString(error->mensaje);
            codigo = kSalidaUso;
        } else {
            const Argumentos& a = std::get<Argumentos>(leidos);
            switch (a.accion) {
                case Argumentos::Accion::Ayuda:
                    std::fputs(TextoDeAyuda(DispositivoPorDefecto()).c_str(), stdout);
                    return 0;
                case Argumentos::Accion::Version:
                    std::puts("cotelor-cli " COTELOR_VERSION);
                    return 0;
                case Argumentos::Accion::Ejecutar:
                    codigo = Ejecutar(a, json);
                    break;
            }
        }
    } catch (const std::exception& e) {
        Decir(std::string("falla interna, la operación se interrumpió: ") + e.what());
        json[QStringLiteral("error")] = QString::fromLocal8Bit(e.what());
        codigo = kSalidaFalla;
    } catch (...) {
        Decir("falla interna desconocida, la operación se interrumpió");
        codigo = kSalidaFalla;
    }
    if (conJson) {
        json[QStringLiteral("ok")] = codigo == 0;
        json[QStringLiteral("exitCode")] = codigo;
        EscribirJson(json);
    }
    return codigo;
}

}  // namespace
}  // namespace cotelor

int main(int argc, char** argv) {
    // The link waits in nested event loops of this application.
    QCoreApplication app(argc, argv);
    return cotelor::Principal(std::vector<std::string>(argv + 1, argv + argc));
}
