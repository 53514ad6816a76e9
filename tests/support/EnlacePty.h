#pragma once

// The real link stack of a front end, minus the window: QSerialPort on a device
// path, the Qt desktop services, and message boxes recorded instead of shown.

#include <string>
#include <vector>

#include "fiscal/link/pfComunicacion.h"
#include "platform/desktop/PlataformaQt.h"
#include "platform/serial/PuertoQt.h"

namespace cotelor::prueba {

struct CajaVista {
    std::string texto;
    std::string titulo;
    bool operator==(const CajaVista&) const = default;
};

inline const CajaVista kCajaComunicacion{kMsgErrorComunicacion, kTituloResultado};
inline const CajaVista kCajaProtocolo{kMsgErrorProtocolo, kTituloResultado};
inline const CajaVista kCajaResumen{kMsgResumenFallo, kTituloAplicacion};

class PlataformaGrabadora : public PlataformaQt {
  public:
    using PlataformaQt::PlataformaQt;
    void MsgBox(const std::string& texto, const std::string& titulo, Icono) override {
        cajas.push_back({texto, titulo});
    }
    std::vector<CajaVista> cajas;
};

// A fresh link on a real port, for the lifetime of the object. `escalaReloj`
// runs the link's clock that many times faster.
class EnlacePty {
  public:
    explicit EnlacePty(const std::string& dispositivo, double escalaReloj = 1.0)
        : puerto(dispositivo), plataforma(escalaReloj) {}
    EnlacePty(const EnlacePty&) = delete;
    EnlacePty& operator=(const EnlacePty&) = delete;

    PuertoQt puerto;
    PlataformaGrabadora plataforma;
    Formulario formulario{puerto};
    EnlaceFiscal fiscal{formulario, plataforma};
};

inline constexpr const char* kAjustes = "9600,n,8,1";

}  // namespace cotelor::prueba
