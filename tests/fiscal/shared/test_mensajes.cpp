// The one place where the wording of the boxes is written out: everything else
// refers to the texts by name, so a slip in a name's text shows here alone.
#include <gtest/gtest.h>

#include <string>

#include "fiscal/shared/pfMensajes.h"

namespace cotelor {
namespace {

// Compares each named message and title constant with its exact literal, character for character,
// including the leading and trailing spaces and the carriage returns in the failure summary. A
// constant that is added needs its own row in the table to be checked.
TEST(Mensajes, TextosYTitulosTalComoLosMuestraElPrograma) {
    struct Caso {
        const char* nombre;
        const char* texto;
        std::string literal;
    };
    // The name is kept as a string beside each pointer so that a failed comparison reports which
    // constant changed its wording.
    const Caso casos[] = {
        {"kTituloAplicacion", kTituloAplicacion, "Utl_Cotelor"},
        {"kMsgComandoGrande", kMsgComandoGrande, " Valor de Comando muy Grande"},
        {"kMsgDatosGrandes", kMsgDatosGrandes, "String de Datos demasiado grande- Verifique "},
        {"kMsgSinLimitador", kMsgSinLimitador,
         "El string a ENVIAR debe tener un limitador en el Primer Caracter para ser "
         "interpretado por el Impresor Fiscal "},
        {"kTituloError", kTituloError, "* *  E R R O R  * *"},
        {"kMsgStringCorto", kMsgStringCorto, " String muy Corto "},
        {"kTituloResultado", kTituloResultado, "-----Resultado ----"},
        {"kMsgErrorComunicacion", kMsgErrorComunicacion,
         " Hay error de Comunicacion. Puede ser un Time OUT"},
        {"kMsgErrorProtocolo", kMsgErrorProtocolo,
         " Hay error en Protocolo, Se debe retransmitir "},
        {"kMsgResumenFallo", kMsgResumenFallo,
         "ERROR de COMUNICACION con la Impresora Fiscal\r\rRevise las conecciones, si el equipo "
         "esta encendido y si usa la puerta serie correcta."},
        {"kMsgCampoMenorQueUno", kMsgCampoMenorQueUno,
         "ERROR. You want a field below field number 1"},
        {"kCampoErroneo", kCampoErroneo, "ERROR get a field"},
        {"kMsgCampoSinFin", kMsgCampoSinFin,
         "Error en UPRN_sacarcampo - No hallo el fin del String "},
        {"kMsgComandoIncorrecto", kMsgComandoIncorrecto, "EL COMANDO SE EJECUTO INCORRECTAMENTE."},
        {"kTituloImpresoraFiscal", kTituloImpresoraFiscal, "IMPRESORA FISCAL"},
        {"kTituloEstado", kTituloEstado, "ESTADO"},
        {"kEtiquetaEstadoImpresora", kEtiquetaEstadoImpresora, "ESTADO IMPRESORA: "},
        {"kEtiquetaEstadoFiscal", kEtiquetaEstadoFiscal, "ESTADO FISCAL: "},
    };
    // Wrapping the pointer in std::string compares the text itself rather than the two addresses.
    for (const Caso& c : casos) EXPECT_EQ(std::string(c.texto), c.literal) << c.nombre;
}

}  // namespace
}  // namespace cotelor
