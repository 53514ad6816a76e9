#pragma once

// Every text and title the link and the commands show in a box, word for word
// as the program has always shown them (the blanks at either end included:
// users and support scripts know them as they are). Code and tests use the
// names; one test pins the wording.

namespace cotelor {

// The title of a box that has none of its own.
inline constexpr const char* kTituloAplicacion = "Utl_Cotelor";

// The three checks before a frame is sent.
inline constexpr const char* kMsgComandoGrande = " Valor de Comando muy Grande";
inline constexpr const char* kMsgDatosGrandes = "String de Datos demasiado grande- Verifique ";
inline constexpr const char* kMsgSinLimitador =
    "El string a ENVIAR debe tener un limitador en el Primer Caracter para ser interpretado por "
    "el Impresor Fiscal ";

// The link's own error box, for a reply body too short to verify.
inline constexpr const char* kTituloError = "* *  E R R O R  * *";
inline constexpr const char* kMsgStringCorto = " String muy Corto ";

// How an exchange failed, then the summary that follows either.
inline constexpr const char* kTituloResultado = "-----Resultado ----";
inline constexpr const char* kMsgErrorComunicacion =
    " Hay error de Comunicacion. Puede ser un Time OUT";
inline constexpr const char* kMsgErrorProtocolo = " Hay error en Protocolo, Se debe retransmitir ";
inline constexpr const char* kMsgResumenFallo =
    "ERROR de COMUNICACION con la Impresora Fiscal\r\r"
    "Revise las conecciones, si el equipo esta encendido y si usa la puerta serie correcta.";

// Field extraction: the box for a field number below 1, the text returned
// instead of a field, and the box for a field without an end.
inline constexpr const char* kMsgCampoMenorQueUno = "ERROR. You want a field below field number 1";
inline constexpr const char* kCampoErroneo = "ERROR get a field";
inline constexpr const char* kMsgCampoSinFin =
    "Error en UPRN_sacarcampo - No hallo el fin del String ";

// A command judged failed: the error box, then the box with the two status
// words (each label followed by its word, the two lines split by CR).
inline constexpr const char* kMsgComandoIncorrecto = "EL COMANDO SE EJECUTO INCORRECTAMENTE.";
inline constexpr const char* kTituloImpresoraFiscal = "IMPRESORA FISCAL";
inline constexpr const char* kTituloEstado = "ESTADO";
inline constexpr const char* kEtiquetaEstadoImpresora = "ESTADO IMPRESORA: ";
inline constexpr const char* kEtiquetaEstadoFiscal = "ESTADO FISCAL: ";

}  // namespace cotelor
