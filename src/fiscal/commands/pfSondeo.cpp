#include "fiscal/commands/pfSondeo.h"

#include <vector>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfTrama.h"
#include "fiscal/shared/pfConstantes.h"

namespace cotelor {

namespace {

// Each complete frame in what came back (STX, body, ETX, four checksum
// characters, DC2 left out as the link leaves it out), judged against ours.
std::vector<Veredicto> Tramas(const std::string& recibido, const std::string& enviado,
                              std::vector<std::string>* cuerpos = nullptr) {
    std::vector<Veredicto> tramas;
    std::size_t inicio = recibido.find(STX);
    while (inicio != std::string::npos) {
        std::string cuerpo, suma;
        std::size_t i = inicio + 1;
        bool otroInicio = false;
        for (; i < recibido.size() && recibido[i] != ETX; ++i) {
            if (recibido[i] == STX) {
                otroInicio = true;
                break;
            }
            if (recibido[i] != DC2) cuerpo += recibido[i];
        }
        if (otroInicio) {
            inicio = i;
            continue;
        }
        for (++i; i < recibido.size() && suma.size() < 4; ++i)
            if (recibido[i] != DC2) suma += recibido[i];
        if (suma.size() < 4) break;  // not complete yet
        tramas.push_back(VerificarRespuesta(cuerpo, suma, enviado));
        if (cuerpos != nullptr) cuerpos->push_back(cuerpo);
        inicio = recibido.find(STX, i);
    }
    return tramas;
}

bool SoloDc2(const std::string& recibido) {
    return recibido.find_first_not_of(DC2) == std::string::npos;
}

// The fields of a reply body: sequence, command, then each led by FS.
std::vector<std::string> Campos(const std::string& cuerpo) {
    std::vector<std::string> campos;
    for (char c : cuerpo) {
        if (c == FS)
            campos.emplace_back();
        else if (!campos.empty())
            campos.back() += c;
    }
    return campos;
}

}  // namespace

std::optional<VeredictoSondeo> VeredictoTemprano(const std::string& recibido,
                                                 const std::string& enviado) {
    const std::size_t primero = recibido.find_first_not_of(DC2);
    if (primero == std::string::npos) return std::nullopt;
    if (recibido[primero] == NAK) return VeredictoSondeo::Rechazo;
    for (Veredicto v : Tramas(recibido, enviado))
        if (v == Veredicto::Aceptada) return VeredictoSondeo::Responde;
    return std::nullopt;
}

VeredictoSondeo VeredictoFinal(const std::string& recibido, const std::string& enviado) {
    if (const auto temprano = VeredictoTemprano(recibido, enviado)) return *temprano;
    if (recibido.empty()) return VeredictoSondeo::Silencio;
    if (SoloDc2(recibido)) return VeredictoSondeo::Ocupada;
    // An echo that no answer followed: a cable or adapter that returns what it
    // receives (the answer, when there is one, may follow the echo on a
    // half-duplex line).
    for (Veredicto v : Tramas(recibido, enviado))
        if (v == Veredicto::Eco) return VeredictoSondeo::Eco;
    return VeredictoSondeo::Ilegible;
}

ResultadoSondeo PFSondeaEstado(EnlaceFiscal& enlace, double segundos) {
    ResultadoSondeo r;
    PuertoSerie& puerto = enlace.pfFormulario.prf_port();
    Plataforma& plataforma = enlace.pfPlataforma;
    if (!enlace.PFEnviaPaquete(kCmdEstado, {})) {
        r.veredicto = VeredictoSondeo::NoAbre;
        r.motivo = "el puerto no tomó la trama";
        return r;
    }
    double plazo = plataforma.Reloj() + segundos;
    std::optional<VeredictoSondeo> veredicto;
    while (!veredicto) {
        while (puerto.InBufferCount() > 0) {
            const std::string c = puerto.Input();
            if (c.empty()) break;
            r.recibido += c;
            if (c[0] == DC2) plazo += 1;
        }
        veredicto = VeredictoTemprano(r.recibido, enlace.pfUltimoEnvio);
        // A line hung up sends nothing more: the verdict is what came.
        if (veredicto || plataforma.Reloj() > plazo || puerto.Colgado()) break;
        plataforma.EsperarEntrada(puerto, plazo - plataforma.Reloj());
    }
    r.veredicto = veredicto.value_or(VeredictoFinal(r.recibido, enlace.pfUltimoEnvio));
    if (r.veredicto == VeredictoSondeo::Responde) {
        std::vector<std::string> cuerpos;
        const std::vector<Veredicto> tramas = Tramas(r.recibido, enlace.pfUltimoEnvio, &cuerpos);
        for (std::size_t i = 0; i < tramas.size(); ++i) {
            if (tramas[i] != Veredicto::Aceptada) continue;
            const std::vector<std::string> campos = Campos(cuerpos[i]);
            TablaRespuesta tabla;
            tabla[1] = r.estadoImpresora = campos.size() > 0 ? campos[0] : std::string();
            tabla[2] = r.estadoFiscal = campos.size() > 1 ? campos[1] : std::string();
            r.estadoCorrecto = PFEstadoOK(tabla);
            break;
        }
    }
    return r;
}

ResultadoSondeo PFPruebaPuerto(EnlaceFiscal& enlace, const std::string& ajustes,
                               double segundos) {
    PuertoSerie& puerto = enlace.pfFormulario.prf_port();
    // Refused settings leave the previous ones, as for a request.
    puerto.Settings(ajustes);
    if (puerto.PortOpen()) puerto.SetPortOpen(false);
    if (!puerto.SetPortOpen(true)) {
        ResultadoSondeo r;
        r.veredicto = VeredictoSondeo::NoAbre;
        r.fallo = puerto.UltimoFallo();
        r.motivo = puerto.UltimoFalloTexto();
        r.poseedor = puerto.UltimoPoseedor();
        return r;
    }
    ResultadoSondeo r = PFSondeaEstado(enlace, segundos);
    puerto.SetPortOpen(false);
    return r;
}

std::string ClaveVeredicto(VeredictoSondeo veredicto) {
    switch (veredicto) {
        case VeredictoSondeo::NoAbre:
            return "cannotOpen";
        case VeredictoSondeo::Silencio:
            return "silent";
        case VeredictoSondeo::Eco:
            return "echo";
        case VeredictoSondeo::Ilegible:
            return "garbled";
        case VeredictoSondeo::Rechazo:
            return "refused";
        case VeredictoSondeo::Ocupada:
            return "busy";
        case VeredictoSondeo::Responde:
            break;
    }
    return "answers";
}

std::string TextoVeredicto(const ResultadoSondeo& r) {
    switch (r.veredicto) {
        case VeredictoSondeo::NoAbre:
            return "el puerto no se pudo abrir: " + r.motivo + ". No se envió nada.";
        case VeredictoSondeo::Silencio:
            return "no volvió nada. Revise que la impresora esté encendida, el cable conectado "
                   "y que éste sea su puerto.";
        case VeredictoSondeo::Eco:
            return "volvió la misma trama que se envió: un cable o un adaptador que devuelve lo "
                   "que recibe (o la impresora no está del otro lado).";
        case VeredictoSondeo::Ilegible:
            return "volvieron bytes que no forman una respuesta: la velocidad, la paridad o los "
                   "bits de datos no son los de la impresora.";
        case VeredictoSondeo::Rechazo:
            return "el equipo rechazó la trama (NAK): del otro lado hay algo que no habla este "
                   "protocolo.";
        case VeredictoSondeo::Ocupada:
            return "la impresora sólo dijo que está ocupada hasta que terminó la espera; pruebe "
                   "de nuevo en un momento.";
        case VeredictoSondeo::Responde:
            break;
    }
    return "la impresora responde. ESTADO IMPRESORA: " + r.estadoImpresora +
           ", ESTADO FISCAL: " + r.estadoFiscal +
           (r.estadoCorrecto ? " (sin error fiscal)." : " (el estado fiscal indica error).");
}

}  // namespace cotelor
