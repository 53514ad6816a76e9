#include "cli/Consola.h"

#include <cstdio>

namespace cotelor {

void PlataformaConsola::MsgBox(const std::string& texto, const std::string& titulo, Icono) {
    std::string lineas;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != CR) {
            lineas += texto[i];
        } else if (i + 1 >= texto.size() || texto[i + 1] != '\n') {
            lineas += '\n';
        }
    }
    std::fprintf(errores_, "%s\n%s\n\n", titulo.c_str(), lineas.c_str());
    std::fflush(errores_);
    cajas_.push_back({titulo, texto});
}

FormularioConsola::FormularioConsola(std::unique_ptr<PuertoSerie> puerto, std::FILE* traza)
    : puerto_(std::move(puerto)) {
    if (traza != nullptr) traza_ = std::make_unique<PuertoTraza>(*puerto_, traza);
}

PuertoSerie& FormularioConsola::prf_port() {
    if (traza_) return *traza_;
    return *puerto_;
}

void FormularioConsola::Anotar(const std::string& texto) {
    if (traza_) traza_->Anotar(texto);
}

}  // namespace cotelor
