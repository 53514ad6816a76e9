#include "cli/Principal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/Argumentos.h"
#include "cli/ClavesJson.h"
#include "cli/Comun.h"
#include "cli/Pedido.h"
#include "cli/Probar.h"
#include "cli/Puertos.h"
#include "cli/Registro.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/ports/AbrirPuerto.h"

namespace cotelor {

namespace {

void EscribirJson(const EntornoCli& e, const QJsonObject& objeto) {
    const QByteArray json = QJsonDocument(objeto).toJson(QJsonDocument::Compact);
    std::fprintf(e.salida, "%s\n", json.constData());
    std::fflush(e.salida);
}

// An audit request, with its line in the log when one is asked for. The log is
// opened before anything is sent: a log that cannot be written stops it.
int PedidoRegistrando(Corrida& c, const Argumentos& a) {
    Registro registro;
    if (a.registro && !registro.Abrir(*a.registro)) {
        c.Decir("no se puede escribir en el registro «" + *a.registro + "» (" + registro.Error() +
                "); no se envió nada a la impresora");
        c.json[json::kError] = QStringLiteral("registro");
        return kSalidaUso;
    }
    PedidoRegistrado pedido;
    pedido.hora = HoraLocalIso();
    pedido.puesto = ProveedorIdentidad().Identidad();
    pedido.comando = a.comando;
    // The line is written whatever ends the request, a fault included. One
    // that cannot be written whole is taken back, and the run does not end as
    // a success: a log that misses a request would pass for a quiet month.
    const auto registrar = [&](int codigo) {
        if (!a.registro || registro.Agregar(pedido, codigo)) return codigo;
        const std::string donde =
            "no se pudo escribir en el registro «" + *a.registro + "»: " + registro.Error();
        if (codigo == 0 || codigo == 1)
            c.Decir("el pedido se envió a la impresora, pero su línea " + donde);
        else
            c.Decir("la línea de este pedido " + donde);
        if (!c.json.contains(json::kError)) c.json[json::kError] = QStringLiteral("registro");
        return codigo == 0 ? kSalidaRegistro : codigo;
    };
    int codigo = kSalidaFalla;
    try {
        codigo = Pedido(c, a, pedido);
    } catch (...) {
        registrar(kSalidaFalla);
        throw;
    }
    return registrar(codigo);
}

int Despachar(Corrida& c, const Argumentos& a) {
    switch (a.accion) {
        case Argumentos::Accion::Ayuda:
            std::fputs(TextoDeAyuda(DispositivoPorDefecto()).c_str(), c.entorno.salida);
            return 0;
        case Argumentos::Accion::Version:
            std::fprintf(c.entorno.salida, "cotelor-cli %s\n", COTELOR_VERSION);
            return 0;
        case Argumentos::Accion::Ejecutar:
            return PedidoRegistrando(c, a);
        case Argumentos::Accion::Puertos:
            return Puertos(c, a);
        case Argumentos::Accion::Probar:
            return Probar(c, a);
        case Argumentos::Accion::Buscar:
            return Buscar(c, a);
    }
    return kSalidaFalla;
}

}  // namespace

int Principal(const std::vector<std::string>& args, const EntornoCli& e) {
    const bool conJson = std::find(args.begin(), args.end(), "--json") != args.end();
    QJsonObject json;
    Corrida corrida{e, json};
    int codigo = 0;
    try {
        const auto leidos = LeerArgumentos(args);
        if (const auto* error = std::get_if<ErrorDeUso>(&leidos)) {
            corrida.Decir(error->mensaje);
            corrida.Decir("pruebe «cotelor-cli --help»");
            json[json::kError] = QString::fromStdString(error->mensaje);
            codigo = kSalidaUso;
        } else {
            const Argumentos& a = std::get<Argumentos>(leidos);
            if (a.accion == Argumentos::Accion::Ayuda || a.accion == Argumentos::Accion::Version)
                return Despachar(corrida, a);
            corrida.silencioso = a.silencioso;
            codigo = Despachar(corrida, a);
        }
    } catch (const std::exception& falla) {
        corrida.Decir(std::string("falla interna, la operación se interrumpió: ") + falla.what());
        json[json::kError] = QString::fromLocal8Bit(falla.what());
        codigo = kSalidaFalla;
    } catch (...) {
        corrida.Decir("falla interna desconocida, la operación se interrumpió");
        codigo = kSalidaFalla;
    }
    if (conJson) {
        json[json::kOk] = codigo == 0;
        json[json::kExitCode] = codigo;
        EscribirJson(e, json);
    }
    return codigo;
}

}  // namespace cotelor
