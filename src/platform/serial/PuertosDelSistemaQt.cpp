/*
 * Backs the list of system ports and the creation of ports with QSerialPort: each port
 * QSerialPortInfo reports becomes a PuertoDelSistema, and every address handed to CrearPuertoSerie
 * becomes a PuertoQt.
 */
#include <QSerialPortInfo>

#include "platform/serial/PuertoQt.h"
#include "platform/serial/PuertosDelSistema.h"

namespace cotelor {

std::vector<PuertoDelSistema> PuertosDelSistema() {
    std::vector<PuertoDelSistema> lista;
    for (const QSerialPortInfo& sistema : QSerialPortInfo::availablePorts()) {
        PuertoDelSistema p{sistema.systemLocation(),
                           sistema.description(),
                           sistema.manufacturer(),
                           sistema.serialNumber(),
                           {},
                           {}};
        // The ids stay empty unless the driver reports them, so a missing id is never mistaken for
        // id zero.
        if (sistema.hasVendorIdentifier()) p.idFabricante = sistema.vendorIdentifier();
        if (sistema.hasProductIdentifier()) p.idProducto = sistema.productIdentifier();
        lista.push_back(std::move(p));
    }
    return lista;
}

std::unique_ptr<PuertoSerie> CrearPuertoSerie(const std::string& dispositivo) {
    return std::make_unique<PuertoQt>(dispositivo);
}

}  // namespace cotelor
