#include "cli/Comun.h"

#include <cstdio>

#include "cli/ClavesJson.h"
#include "platform/desktop/TextoVisible.h"

namespace cotelor {

// Every line of the program's carries names and words from outside: none of
// their control characters reaches the terminal raw (TextoVisible).
void Corrida::Decir(const std::string& texto) const {
    // Every message starts with a capital, however it was put together (a
    // reason that reads mid-sentence elsewhere may open one here).
    std::string frase = TextoVisible(texto);
    if (!frase.empty() && frase[0] >= 'a' && frase[0] <= 'z')
        frase[0] = static_cast<char>(frase[0] - 'a' + 'A');
    std::fprintf(entorno.errores, "cotelor-cli: %s\n", frase.c_str());
    std::fflush(entorno.errores);
}

void Corrida::Avisar(const std::string& texto) const {
    if (!silencioso) Decir(texto);
}

void Corrida::Informar(const std::string& texto) const {
    if (silencioso) return;
    std::fprintf(entorno.salida, "%s\n", TextoVisible(texto).c_str());
    std::fflush(entorno.salida);
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QJsonValue PoseedorJson(const std::optional<PoseedorPuerto>& poseedor) {
    if (!poseedor) return QJsonValue();
    QJsonObject o{{json::kPid, poseedor->pid},
                  {json::kName, QString::fromStdString(poseedor->programa)}};
    if (poseedor->sistema) o[json::kSystem] = true;
    return o;
}

QJsonObject FalloDeApertura(const MotivoApertura& motivo) {
    QJsonObject o{{json::kState, json::ClaveFallo(motivo.fallo)},
                  {json::kHolder, PoseedorJson(motivo.poseedor)},
                  {json::kText, QString::fromStdString(motivo.texto)}};
    if (!motivo.detalle.empty()) o[json::kDetail] = QString::fromStdString(motivo.detalle);
    return o;
}

}  // namespace cotelor
