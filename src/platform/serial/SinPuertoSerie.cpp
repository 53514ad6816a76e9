#include "platform/desktop/EsperaEnBucle.h"
#include "platform/serial/PuertosDelSistema.h"

namespace cotelor {

namespace {

// A serial address in a build without a serial backend: it never opens, and
// says why and what to use instead.
class PuertoSinSerie final : public PuertoSerie {
  public:
    explicit PuertoSinSerie(std::string dispositivo) : dispositivo_(std::move(dispositivo)) {}
    bool Settings(const std::string& texto) override { return LeerParametros(texto).has_value(); }
    bool PortOpen() const override { return false; }
    ResultadoApertura SetPortOpen(bool abrir) override {
        if (!abrir) return {};
        return ResultadoApertura::Fallido(
            {FalloApertura::Otro,
             std::nullopt,
             "Esta versión del programa se compiló sin puertos serie: no puede abrir " +
                 dispositivo_ +
                 ". Use la impresora a través de un servidor de puertos serie, con una "
                 "dirección tcp://EQUIPO:PUERTO",
             {}});
    }
    int InBufferCount() override { return 0; }
    std::string Input() override { return {}; }
    bool Output(const std::string&) override { return false; }
    // Never open: nothing can arrive, and the time is waited out like on any
    // closed port, so a caller that waits again does not spin.
    void EsperarEntrada(Segundos limite) override {
        EsperarEnBucle(
            std::chrono::ceil<std::chrono::milliseconds>(limite), [] { return false; },
            [](QEventLoop&) {});
    }

  private:
    std::string dispositivo_;
};

}  // namespace

std::vector<PuertoDelSistema> PuertosDelSistema() {
    return {};
}

std::unique_ptr<PuertoSerie> CrearPuertoSerie(const std::string& dispositivo) {
    return std::make_unique<PuertoSinSerie>(dispositivo);
}

}  // namespace cotelor
