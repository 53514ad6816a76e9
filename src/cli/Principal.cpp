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
#include "platform/desktop/FinOrdenado.h"
#include "platform/desktop/ProveedorIdentidad.h"
#include "platform/ports/AbrirPuerto.h"

namespace cotelor {

namespace {

void EscribirJson(const EntornoCli& e, const QJsonObject& objeto) {
    const QByteArray json = QJsonDocument(objeto).toJson(QJsonDocument::Compact);
    std::fprintf(e.salida, "%s\n", json.constData());
    std::fflush(e.salida);
}

// The text with its first letter in capitals, as every message starts.
QString ConMayuscula(const std::string& texto) {
    QString t = QString::fromLocal8Bit(texto.c_str());
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

// An audit request, with its line in the log when one is asked for. The log is
// opened before anything is sent: a log that cannot be written stops it.
int PedidoRegistrando(Corrida& c, const Argumentos& a) {
    Registro registro;
    if (a.registro && !registro.Abrir(*a.registro)) {
        c.Decir("No se puede escribir en el registro «" + *a.registro + "» (" + registro.Error() +
                "); no se envió nada a la impresora");
        c.json[json::kError] = json::kErrorRegistro;
        c.json[json::kDetail] = ConMayuscula(registro.Error());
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
            c.Decir("El pedido se envió a la impresora, pero su línea " + donde);
        else
            c.Decir("La línea de este pedido " + donde);
        if (!c.json.contains(json::kError)) {
            c.json[json::kError] = json::kErrorRegistro;
            c.json[json::kDetail] = ConMayuscula(registro.Error());
        }
        return codigo == 0 ? kSalidaRegistro : codigo;
    };
    // Told to end in the middle (a service stop, Ctrl+C), once the port and the
    // terminal are let go of: the request keeps its line, its JSON and its
    // words, and says whether the printer may have received it.
    AlInterrumpir sinFin;
    AlInterrumpir& fin = c.alInterrumpir ? *c.alInterrumpir : sinFin;
    fin.registrar = [&](int senal, bool enviada) {
        const std::string nombre = NombreDeSenal(senal);
        pedido.fallo = json::kInterrumpido;
        pedido.senal = nombre;
        pedido.tramaEnviada = enviada;
        c.json[json::kFailure] = QString::fromLatin1(json::kInterrumpido);
        c.json[json::kSignal] = QString::fromStdString(nombre);
        c.json[json::kFrameSent] = enviada;
        if (enviada)
            c.Decir("El pedido se interrumpió (" + nombre +
                    ") después de enviarlo a la impresora: puede haber impreso el informe; "
                    "revise el papel");
        else
            c.Decir("El pedido se interrumpió (" + nombre +
                    ") antes de enviar nada a la impresora");
        const int codigo = registrar(128 + senal);
        if (a.json) {
            c.json[json::kOk] = false;
            c.json[json::kExitCode] = codigo;
            EscribirJson(c.entorno, c.json);
        }
    };
    int codigo = kSalidaFalla;
    try {
        codigo = Pedido(c, a, pedido);
    } catch (...) {
        fin.registrar = nullptr;
        registrar(kSalidaFalla);
        throw;
    }
    // From here on the request writes its own record.
    fin.registrar = nullptr;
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
    // Told to end (SIGINT, SIGTERM, SIGHUP): lets go of what the run holds,
    // keeps a request's record, and ends by that signal.
    AlInterrumpir alInterrumpir;
    corrida.alInterrumpir = &alInterrumpir;
    FinOrdenado fin([&alInterrumpir](int senal) {
        const bool enviada = alInterrumpir.tramaEnviada && alInterrumpir.tramaEnviada();
        if (alInterrumpir.soltar) alInterrumpir.soltar();
        if (alInterrumpir.registrar) alInterrumpir.registrar(senal, enviada);
    });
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
    // Told to end while nothing waited (the record is already written): the
    // program still ends by that signal.
    fin.Atender();
    return codigo;
}

}  // namespace cotelor
