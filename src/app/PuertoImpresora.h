#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fiscal/shared/pfConstantes.h"
#include "platform/interfaces/PuertoSerie.h"
#include "platform/ports/Direcciones.h"
#include "platform/ports/EleccionPuerto.h"

namespace cotelor {

// The printer's port as the window and its Puerto dialog hold it: the port made
// for one address (as read once, LeerDireccion) and where that address came
// from, or why the saved choice cannot work (then there is no port). A link reaches the port
// through the Formulario this keeps set to it.
//
// Another address's port replaces it at once, or, while a request runs, when the
// next one starts: an exchange keeps its port to the last byte. The old port lets
// its device go before the new one may want the same.
class PuertoImpresora final {
  public:
    using Fabrica = std::function<std::unique_ptr<PuertoSerie>(const DireccionPuerto&)>;

    // `fabrica` makes the port for an address (CrearPuerto, or a test's).
    // `direccion`: the address of `puerto` as it was given or saved.
    explicit PuertoImpresora(Fabrica fabrica, std::unique_ptr<PuertoSerie> puerto = nullptr,
                             std::string direccion = {},
                             OrigenPuerto origen = OrigenPuerto::PorDefecto, QString error = {});
    PuertoImpresora(const PuertoImpresora&) = delete;
    PuertoImpresora& operator=(const PuertoImpresora&) = delete;

    // What a link is given: it always holds the port in use.
    Formulario& ParaEnlace() { return formulario_; }
    // Without a port, one that never opens (Error() says why).
    PuertoSerie& prf_port() { return formulario_.prf_port(); }
    bool HayPuerto() const { return puerto_ != nullptr; }
    // As it was given or saved (DireccionPuerto::Escrito).
    const std::string& Direccion() const { return direccion_; }
    // Why the saved choice cannot work; empty when it can.
    const QString& Error() const { return error_; }

    // What the Puerto dialog shows as in use: a port chosen during a request is
    // the chosen one, though it takes over only at the next request.
    std::string DireccionElegida() const { return pendiente_ ? pendiente_->Escrito() : direccion_; }
    OrigenPuerto OrigenElegido() const { return pendiente_ ? OrigenPuerto::Guardado : origen_; }
    QString ErrorElegido() const { return pendiente_ ? QString() : error_; }

    // The port saved in the Puerto dialog: taken now, or, with `enCurso`, by the
    // next TomarPendiente.
    void Usar(const DireccionPuerto& direccion, bool enCurso);
    // A port chosen during the last request takes over. One that cannot be made
    // leaves the old port, as the request then finds it.
    void TomarPendiente();
    // The port for `direccion` replaces this one now; a fault when it cannot be
    // made.
    void Cambiar(const DireccionPuerto& direccion);
    // Closes the port if it is open; a failure to close is passed over.
    void Liberar();

  private:
    Fabrica fabrica_;
    std::unique_ptr<PuertoSerie> puerto_;
    std::string direccion_;
    OrigenPuerto origen_;
    QString error_;
    std::optional<DireccionPuerto> pendiente_;
    Formulario formulario_;
};

}  // namespace cotelor
