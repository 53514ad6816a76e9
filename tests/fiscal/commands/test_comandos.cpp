// The audit commands: the fields they put on the wire, the status judgement and
// the result value a front end reads.
#include <gtest/gtest.h>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfComunicacion.h"
#include "fiscal/link/pfTrama.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

// One-character string holding the field separator FS; the expected data fields below put it in
// front of each of the three fields, so even an empty field still costs one separator.
const std::string kFs(1, FS);

// Installs a write hook on the fake port: each frame written gets a reply built from that frame
// and carrying the given printer and fiscal status words. The hook holds `b` by reference, so the
// Banco must outlive every write.
void ResponderCon(Banco& b, const std::string& impresora, const std::string& fiscal) {
    b.puerto.alEscribir = [&b, impresora, fiscal](const std::string& t) {
        // The reply is scheduled a tenth of a second after the current fake clock, so it arrives
        // after the write and well within any wait.
        b.puerto.Programar(b.plataforma.reloj + 0.1, Trama(CuerpoRespuesta(t, impresora, fiscal)));
    };
}

// Calls each audit command through one table and checks four views of the same fields: the command
// byte, the data bytes on the wire, the link's Campos() and the result's campos.
TEST(Comandos, CamposYComandoEnElCable) {
    using Fn = ResultadoComando (*)(EnlaceFiscal&, const std::string&, const std::string&,
                                    const std::string&);
    // One row: the command under test, its three inputs, the command byte expected on the wire,
    // and the exact data bytes expected between the command byte and the frame's tail.
    struct Caso {
        const char* nombre;
        Fn funcion;
        std::string desde, hasta, tipo;
        char comando;
        std::string datos;
        std::array<std::string, 3> campos;  // as the result reports them
    };
    // The rows show the trimming. Dates keep 6 characters, so "21030599" goes out as "210305". The
    // type keeps 1, so "Tx" becomes "T". Numbers keep 4, so "123456" becomes "1234" and "abcde"
    // becomes "abcd". Empty inputs send an empty field after its separator.
    const std::vector<Caso> casos = {
        {"fechas",
         PFCierresPorFecha,
         "210305",
         "211231",
         "D",
         0x3A,
         kFs + "210305" + kFs + "211231" + kFs + "D",
         {"210305", "211231", "D"}},
        {"fecha de ocho",
         PFCierresPorFecha,
         "21030599",
         "211231",
         "Tx",
         0x3A,
         kFs + "210305" + kFs + "211231" + kFs + "T",
         {"210305", "211231", "T"}},
        {"tipo vacio",
         PFCierresPorFecha,
         "210305",
         "211231",
         "",
         0x3A,
         kFs + "210305" + kFs + "211231" + kFs,
         {"210305", "211231", ""}},
        {"numeros cortos",
         PFCierresPorNumero,
         "1",
         "25",
         "T",
         0x3B,
         kFs + "1" + kFs + "25" + kFs + "T",
         {"1", "25", "T"}},
        {"numeros largos",
         PFCierresPorNumero,
         "123456",
         "abcde",
         "D",
         0x3B,
         kFs + "1234" + kFs + "abcd" + kFs + "D",
         {"1234", "abcd", "D"}},
        {"numeros vacios",
         PFCierresPorNumero,
         "",
         "",
         "D",
         0x3B,
         kFs + kFs + kFs + "D",
         {"", "", "D"}},
    };
    for (const auto& c : casos) {
        // A fresh Banco per row, so each row finds exactly one frame on the port and no leftover
        // state.
        Banco b;
        // "0600"/"0600" passes PFEstadoOK (see the next test), so Exito() here depends only on the
        // exchange.
        ResponderCon(b, "0600", "0600");
        const ResultadoComando r = c.funcion(b.enlace, c.desde, c.hasta, c.tipo);
        EXPECT_TRUE(r.Exito()) << c.nombre;
        // ASSERT rather than EXPECT, so the indexing below never runs on a missing frame.
        ASSERT_EQ(b.puerto.tramas.size(), 1u) << c.nombre;
        const std::string& t = b.puerto.tramas[0];
        // In this frame layout the command byte sits at index 2, after the frame start and the
        // sequence byte.
        EXPECT_EQ(t[2], c.comando) << c.nombre;
        // Skips the three leading bytes and the five bytes that follow the data. For example, a
        // frame whose data is 6 bytes long has size 14, and substr(3, 6) takes just those 6 bytes.
        EXPECT_EQ(t.substr(3, t.size() - 8), c.datos) << c.nombre;
        EXPECT_EQ(b.enlace.Campos(), c.datos) << c.nombre;
        // The result reports the trimmed values as sent, not the inputs as passed.
        EXPECT_EQ(r.campos, c.campos) << c.nombre;
    }
}

// Judges the status words first on a bare table, then through a whole command. Every row's verdict
// matches fiscal bit 15. For example, "18000" is read as 0x18000, whose low 16 bits are 0x8000, so
// bit 15 is set and the row fails.
TEST(Comandos, EstadoDeLaRespuesta) {
    struct Caso {
        std::string impresora, fiscal;
        bool ok;
    };
    const std::vector<Caso> casos = {
        {"0600", "0600", true},
        {"0000", "8000", false},
        {"C080", "0000", true},   // printer bit 15 alone passes
        {"C080", "8000", false},  // the fiscal unit's rejection is never hidden
        {"FFFF", "7FFF", true},
        {" 0600 ", " 8000 ", false},
        {"", "", true},
        {"zz", "8g", true},     // reading stops at the first non-hex digit: 8 -> bit 15 clear
        {"0", "1 8000", true},  // and at an inner blank: 1, not 18000
        {"0", "18000", false},  // longer words keep their low bits
        {"0", "f000", false},
        {"0600", "F000", false},  // upper-case hex letters are digits too
        {"0600", "80F0", false},
        {"c080", "8000", false},  // lower-case words are read alike
    };
    for (const auto& c : casos) {
        TablaRespuesta tabla;
        // Slot 1 of the reply table holds the printer word and slot 2 the fiscal word; slot 0
        // stays empty here.
        tabla[1] = c.impresora;
        tabla[2] = c.fiscal;
        EXPECT_EQ(PFEstadoOK(tabla), c.ok) << c.impresora << "/" << c.fiscal;
    }
    // Through a whole command: the words as the reply carried them, judged. Only
    // four hex digits come that far; anything else fails the exchange (below).
    for (const auto& c : casos) {
        // Only rows whose two words EstadoLegible accepts can travel in a reply that is accepted;
        // the rest are covered by the next test.
        if (!EstadoLegible(c.impresora) || !EstadoLegible(c.fiscal)) continue;
        Banco b;
        ResponderCon(b, c.impresora, c.fiscal);
        const ResultadoComando r = PFCierresPorNumero(b.enlace, "1", "2", "D");
        // A rejected status still leaves the exchange accepted: aceptado and estadoCorrecto are
        // reported apart, and Exito() needs both.
        EXPECT_TRUE(r.aceptado) << c.impresora << "/" << c.fiscal;
        EXPECT_EQ(r.estadoCorrecto, c.ok) << c.impresora << "/" << c.fiscal;
        EXPECT_EQ(r.Exito(), c.ok) << c.impresora << "/" << c.fiscal;
        EXPECT_EQ(r.estadoImpresora, c.impresora);
        EXPECT_EQ(r.estadoFiscal, c.fiscal);
        EXPECT_EQ(r.motivo, MotivoFallo::Ninguno) << "a status failure is not the exchange's";
        // The command itself shows no box on a status failure; showing one is left to the caller.
        EXPECT_TRUE(b.plataforma.cajas.empty());
    }
}

// A status word that is not four hex digits cannot be judged: the reply is
// refused as a bad one (the protocol box, then the summary), never accepted.
TEST(Comandos, UnEstadoIlegibleNoPasaPorExito) {
    struct Caso {
        const char* nombre;
        // Builds the reply by hand around a bad status.
        std::string campos;             // what follows the sequence and command characters
        std::string impresora, fiscal;  // the words as they came
    };
    const std::vector<Caso> casos = {
        {"fiscal vacio", kFs + "0600" + kFs, "0600", ""},
        {"sin fiscal", kFs + "0600", "0600", ""},
        {"sin estados", kFs, "", ""},
        {"impresora vacia", kFs + kFs + "0600", "", "0600"},
        {"no hexadecimal", kFs + "0600" + kFs + "0G00", "0600", "0G00"},
        {"con blancos", kFs + "0600" + kFs + " 800", "0600", " 800"},
        {"tres cifras", kFs + "600" + kFs + "0600", "600", "0600"},
        {"cinco cifras", kFs + "0600" + kFs + "18000", "0600", "18000"},
        {"signo", kFs + "0600" + kFs + "-800", "0600", "-800"},
    };
    for (const auto& c : casos) {
        Banco b;
        // Copies the request's sequence and command bytes, t.substr(1, 2), so that only the status
        // words can make the reply wrong. The case is captured by reference, which is safe because
        // the command runs within this iteration.
        b.puerto.alEscribir = [&b, &c](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj + 0.1, Trama(t.substr(1, 2) + c.campos));
        };
        const ResultadoComando r = PFCierresPorFecha(b.enlace, "210305", "211231", "D");
        EXPECT_FALSE(r.aceptado) << c.nombre;
        EXPECT_FALSE(r.Exito()) << c.nombre;
        EXPECT_EQ(r.motivo, MotivoFallo::EstadoIlegible) << c.nombre;
        // After a failure, slot 0 of the reply table reads "0".
        EXPECT_EQ(b.enlace.Respuesta()[0], "0") << c.nombre;
        // The table is emptied, as after any failure; the words are kept apart,
        // as they came, for a technician to see.
        EXPECT_EQ(r.estadoImpresora, "") << c.nombre;
        EXPECT_EQ(r.estadoFiscal, "") << c.nombre;
        EXPECT_EQ(r.recibidos.impresora, c.impresora) << c.nombre;
        EXPECT_EQ(r.recibidos.fiscal, c.fiscal) << c.nombre;
        std::vector<std::string> textos;
        for (const auto& caja : b.plataforma.cajas) textos.push_back(caja.texto);
        // Exactly two boxes, in this order: the protocol error, then the summary.
        EXPECT_EQ(textos, (std::vector<std::string>{kMsgErrorProtocolo, kMsgResumenFallo}))
            << c.nombre;
        // The refused reply does not cause the frame to be sent again.
        EXPECT_EQ(b.puerto.tramas.size(), 1u) << c.nombre;
    }
}

// Each row makes the exchange fail in one way. motivo names the way; noSalio also tells why the
// frame never left when the write itself failed.
TEST(Comandos, ElResultadoDicePorQueFalloElIntercambio) {
    struct Caso {
        const char* nombre;
        std::function<void(Banco&)> preparar;
        MotivoFallo motivo;
        // Stays Ninguno for rows where the frame did go out.
        FalloEscritura noSalio = FalloEscritura::Ninguno;
    };
    // Like ResponderCon, but the reply bytes are whatever the given function makes of the written
    // frame.
    const auto responder = [](Banco& b, std::function<std::string(const std::string&)> bytes) {
        b.puerto.alEscribir = [&b, bytes](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj + 0.1, bytes(t));
        };
    };
    const std::vector<Caso> casos = {
        {"NAK", [&](Banco& b) { responder(b, [](auto&) { return std::string(1, NAK); }); },
         MotivoFallo::Nak},
        {"silencio", [](Banco&) {}, MotivoFallo::SinRespuesta},
        {"checksum",
         [&](Banco& b) {
             responder(b, [](const std::string& t) {
                 std::string r = Trama(CuerpoRespuesta(t));
                 // Swaps the last byte between '0' and '1' so the checksum no longer matches; any
                 // other last byte becomes '0', for example '7' becomes '0'.
                 r.back() = r.back() == '0' ? '1' : '0';
                 return r;
             });
         },
         MotivoFallo::SumaErronea},
        {"puerto cerrado", [](Banco& b) { b.puerto.abierto = false; },
         MotivoFallo::EscrituraFallida, FalloEscritura::PuertoCerrado},
        {"escritura rechazada", [](Banco& b) { b.puerto.escrituraFalla = true; },
         MotivoFallo::EscrituraFallida, FalloEscritura::NoTomada},
        {"linea colgada",
         [](Banco& b) {
             b.puerto.colgado = true;
             // A refused write alone is NoTomada; adding the hung line turns the same refusal into
             // LineaColgada.
             b.puerto.escrituraFalla = true;
         },
         MotivoFallo::EscrituraFallida, FalloEscritura::LineaColgada},
    };
    for (const auto& c : casos) {
        Banco b;
        c.preparar(b);
        const ResultadoComando r = PFCierresPorFecha(b.enlace, "210305", "211231", "D");
        EXPECT_FALSE(r.aceptado) << c.nombre;
        EXPECT_FALSE(r.Exito()) << c.nombre;
        EXPECT_EQ(r.motivo, c.motivo) << c.nombre;
        EXPECT_EQ(r.noSalio, c.noSalio) << c.nombre;
        // No failure here leaves any status words as received.
        EXPECT_EQ(r.recibidos.impresora + r.recibidos.fiscal, "") << c.nombre;
        // The emptied slots: no status words, and nothing to object to in them.
        EXPECT_EQ(r.estadoImpresora, "") << c.nombre;
        EXPECT_EQ(r.estadoFiscal, "") << c.nombre;
        // The emptied status slots pass the check (as "", "" does in the table above), so Exito()
        // cannot rest on estadoCorrecto alone.
        EXPECT_TRUE(r.estadoCorrecto) << c.nombre;
        // The fields are reported even when the exchange failed.
        EXPECT_EQ(r.campos, (std::array<std::string, 3>{"210305", "211231", "D"})) << c.nombre;
    }
}

// The NAK arrives at the current clock, with no delay, so the exchange fails at once.
TEST(Comandos, IntercambioFallidoEsFalsoAunqueElEstadoVacioPase) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string&) {
        b.puerto.Programar(b.plataforma.reloj, std::string(1, NAK));
    };
    EXPECT_FALSE(PFCierresPorFecha(b.enlace, "210305", "211231", "D").Exito());
    EXPECT_TRUE(PFEstadoOK(b.enlace.Respuesta()));
    // A NAK does not cause the frame to be resent.
    EXPECT_EQ(b.puerto.tramas.size(), 1u);
}

// Shows the failure as two boxes: a critical one with the command message, then an informational
// one with both status words joined by CR.
TEST(Comandos, CajasDeFallo) {
    Banco b;
    // Only the status words are set; the boxes show nothing else of the result.
    ResultadoComando r;
    r.estadoImpresora = "0600";
    r.estadoFiscal = "8000";
    PFMuestraFalloComando(b.plataforma, r);
    const std::vector<Caja> esperado = {
        {kMsgComandoIncorrecto, kTituloImpresoraFiscal, Icono::Critico},
        {std::string(kEtiquetaEstadoImpresora) + "0600" + CR + kEtiquetaEstadoFiscal + "8000",
         kTituloEstado, Icono::Informacion},
    };
    EXPECT_EQ(b.plataforma.cajas, esperado);
}

// The one rule of a Z field: the window sends what its field holds (empty
// and letters included), the command line only 1 to 4 digits; both refuse what
// the printer would not get as written, with one text per reason.
TEST(NumeroZ, UnaReglaConSuForma) {
    const auto C = FormaNumeroZ::ComoSeEscribio;
    const auto D = FormaNumeroZ::SoloDigitos;
    const auto Ok = ProblemaNumeroZ::Ninguno;
    // One row: the text, the form it is read in, the problem expected, and the Latin-1 bytes
    // expected, which stay empty whenever the text is refused.
    const struct {
        const char* nombre;
        std::u16string texto;
        FormaNumeroZ forma;
        ProblemaNumeroZ problema;
        std::string latin1;
    } tabla[] = {
        {"cuatro cifras", u"0001", D, Ok, "0001"},
        {"una cifra", u"7", D, Ok, "7"},
        {"vacio en la ventana", u"", C, Ok, ""},
        {"vacio en la linea de comandos", u"", D, ProblemaNumeroZ::NoEsNumero, ""},
        {"letras en la ventana", u"1a", C, Ok, "1a"},
        {"letras en la linea de comandos", u"1a", D, ProblemaNumeroZ::NoEsNumero, ""},
        {"negativo", u"-7", D, ProblemaNumeroZ::NoEsNumero, ""},
        {"Latin-1 en la ventana", u"\u00f1", C, Ok, "\xf1"},
        {"cinco cifras en la ventana", u"12345", C, ProblemaNumeroZ::MasLargo, ""},
        {"cinco cifras en la linea de comandos", u"12345", D, ProblemaNumeroZ::MasLargo, ""},
        {"fuera de Latin-1", u"1\u20ac", C, ProblemaNumeroZ::FueraDeLatin1, ""},
        {"fuera de Latin-1 y largo", u"12345\u20ac", D, ProblemaNumeroZ::FueraDeLatin1, ""},
    };
    for (const auto& fila : tabla) {
        const NumeroZLeido leido = LeerNumeroZ(fila.texto, fila.forma);
        EXPECT_EQ(leido.problema, fila.problema) << fila.nombre;
        EXPECT_EQ(leido.latin1, fila.latin1) << fila.nombre;
    }
    // Each problem has its own sentence, quoting the text as written; Ninguno gives an empty
    // string.
    EXPECT_EQ(MotivoNumeroZ(ProblemaNumeroZ::MasLargo, "12345"),
              "tiene más de 4 caracteres (\"12345\"): la impresora toma sólo 4");
    EXPECT_EQ(MotivoNumeroZ(ProblemaNumeroZ::FueraDeLatin1, "1\u20ac"),
              "tiene caracteres que la impresora no puede recibir (\"1\u20ac\")");
    EXPECT_EQ(MotivoNumeroZ(ProblemaNumeroZ::NoEsNumero, "-7"),
              "no es un número de cierre Z: \"-7\" (se esperan de 1 a 4 dígitos)");
    EXPECT_EQ(MotivoNumeroZ(ProblemaNumeroZ::Ninguno, "1"), "");
}

}  // namespace
}  // namespace cotelor::prueba
