#include "pfComandos.h"

#include <cstdint>
#include <stdexcept>

#include "pfComunicacion.h"
#include "pfConstantes.h"

namespace cotelor {

namespace {

constexpr std::uint32_t kBit15 = 0x8000;

// Both commands answer with the two status words: fields 1 to 3 are taken.
constexpr short kCamposEsperados = 2;

bool EjecutarAuditoria(int comando, std::size_t ancho, const std::string& desde,
                       const std::string& hasta, const std::string& tipo) {
    PFLimpiaCampos();
    PFAgregaCampo(desde.substr(0, ancho));
    PFAgregaCampo(hasta.substr(0, ancho));
    PFAgregaCampo(tipo.substr(0, 1));
    short campos = kCamposEsperados;
    const bool enviado = PFEjecutaComando(comando, campos);
    const bool estado = PFEstadoOK();
    return enviado && estado;
}

// Leading hex digits after trimming blanks; anything else reads as 0. Kept in 32
// bits: the low bits of a longer word are still its low bits.
std::uint32_t LeerHex(const std::string& texto) {
    const auto primero = texto.find_first_not_of(' ');
    std::uint32_t valor = 0;
    if (primero == std::string::npos) return valor;
    for (std::size_t i = primero; i < texto.size(); ++i) {
        const char c = texto[i];
        std::uint32_t digito;
        if (c >= '0' && c <= '9')
            digito = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digito = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digito = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        valor = (valor << 4) | digito;
    }
    return valor;
}

}  // namespace

void PFAgregaCampo(const std::string& valor) {
    pfCampos += FS;
    pfCampos += valor;
}

bool PFCierresPorFecha(const std::string& desde, const std::string& hasta,
                       const std::string& tipo) {
    return EjecutarAuditoria(kCmdAuditoriaFechas, kAnchoFecha, desde, hasta, tipo);
}

bool PFCierresPorNumero(const std::string& desde, const std::string& hasta,
                        const std::string& tipo) {
    return EjecutarAuditoria(kCmdAuditoriaNumeros, kAnchoNumeroZ, desde, hasta, tipo);
}

bool PFEstadoOK() {
    // Bit 15 of the fiscal status means the fiscal unit rejected the command,
    // whatever the printer status (slot 1) says, so only the fiscal word decides.
    return (LeerHex(pfRespuesta[2]) & kBit15) == 0;
}

void PFMuestraFalloComando() {
    if (pfPlataforma == nullptr)
        throw std::logic_error("los comandos fiscales no tienen plataforma asignada");
    Plataforma& plataforma = *pfPlataforma;
    plataforma.MsgBox("EL COMANDO SE EJECUTO INCORRECTAMENTE.", "IMPRESORA FISCAL", Icono::Critico);
    plataforma.MsgBox(
        "ESTADO IMPRESORA: " + pfRespuesta[1] + CR + "ESTADO FISCAL: " + pfRespuesta[2], "ESTADO",
        Icono::Informacion);
}

}  // namespace cotelor
