// One whole exchange: boxes in order, the reply table and the result; and the
// field extraction it relies on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fiscal/link/pfComunicacion.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

// FS as a one-character string, for joining reply fields.
const std::string kFs(1, FS);
const std::string kComunicacion = kMsgErrorComunicacion;
const std::string kProtocolo = kMsgErrorProtocolo;
const std::string kResumen = kMsgResumenFallo;

// Builds the boxes a failure is expected to show. The summary text carries the application title
// and every other text the result title, all without an icon.
std::vector<Caja> Cajas(std::initializer_list<std::string> textos) {
    std::vector<Caja> v;
    for (const auto& t : textos)
        v.push_back({t, t == kResumen ? kTituloAplicacion : kTituloResultado, Icono::Ninguno});
    return v;
}

// A reply with one field more than the two asked for fills slots 1 to 3 and sets the head to " 3".
// It overwrites the stale slot 3 and leaves slot 8, resets the reason, and keeps the Campos string
// unchanged.
TEST(Intercambio, ExitoLlenaLaTablaSinCajas) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        // The reply is built from the frame actually sent and arrives 0.2 s later on the fake
        // clock.
        b.puerto.Programar(b.plataforma.reloj + 0.2,
                           Trama(CuerpoRespuesta(t, "C080", "0600") + kFs + "extra"));
    };
    b.enlace.RespuestaParaPrueba()[3] = "viejo";
    b.enlace.RespuestaParaPrueba()[8] = "intacto";
    b.enlace.FijarCamposParaPrueba(kFs + "1");
    // Stale state planted before the exchange, to show which parts a success overwrites and which
    // it leaves.
    b.enlace.FijarMotivoParaPrueba(MotivoFallo::Nak);  // left by an earlier exchange
    short campos = 2;
    EXPECT_TRUE(b.enlace.PFEjecutaComando(0x3B, campos));
    EXPECT_TRUE(b.plataforma.cajas.empty());
    EXPECT_EQ(b.enlace.Respuesta()[0], " 3");
    EXPECT_EQ(b.enlace.Respuesta()[1], "C080");
    EXPECT_EQ(b.enlace.Respuesta()[2], "0600");
    EXPECT_EQ(b.enlace.Respuesta()[3], "extra");
    EXPECT_EQ(b.enlace.Respuesta()[8], "intacto");
    EXPECT_EQ(b.enlace.Reintentos(), 0);
    EXPECT_EQ(b.enlace.Motivo(), MotivoFallo::Ninguno);
    EXPECT_EQ(b.enlace.Campos(), kFs + "1");
    EXPECT_EQ(b.puerto.tramas.size(), 1u);
}

TEST(Intercambio, FallosCajasEnOrdenTablaReiniciadaYUnaSolaTrama) {
    struct Caso {
        const char* nombre;
        std::function<void(Banco&)> preparar;
        int comando;
        std::vector<Caja> cajas;
        std::size_t tramas;
        MotivoFallo motivo;
        // The default bound fits every case but the two that set their own. Silence may wait up to
        // 10.5 s for its deadline, and a hang-up must end within 0.25 s.
        double hasta = 9.5;  // the exchange is over before this many seconds
    };
    // bytes is captured by copy, and b by reference. The lambda is stored inside b's own port, so
    // b outlives it.
    const auto responder = [](Banco& b, std::string bytes) {
        b.puerto.alEscribir = [&b, bytes](const std::string&) {
            b.puerto.Programar(b.plataforma.reloj, bytes);
        };
    };
    std::vector<Caso> casos = {
        {"NAK", [&](Banco& b) { responder(b, std::string(1, NAK)); }, 0x3A,
         Cajas({kProtocolo, kResumen}), 1, MotivoFallo::Nak},
        {"silencio", [](Banco&) {}, 0x3A, Cajas({kComunicacion, kResumen}), 1,
         MotivoFallo::SinRespuesta, 10.5},
        // The line hangs up halfway through the reply: the same boxes as a time-out,
        // at once.
        {"linea colgada",
         [](Banco& b) {
             b.puerto.alEscribir = [&b](const std::string& t) {
                 const std::string r = Trama(CuerpoRespuesta(t));
                 // Half the reply at 0.1 s, then the hang-up at 0.2 s. The exchange must end at
                 // the hang-up, well before any deadline.
                 b.puerto.Programar(b.plataforma.reloj + 0.1, r.substr(0, r.size() / 2));
                 b.puerto.Colgar(b.plataforma.reloj + 0.2);
             };
         },
         0x3A, Cajas({kComunicacion, kResumen}), 1, MotivoFallo::LineaColgada, 0.25},
        {"puerto cerrado", [](Banco& b) { b.puerto.abierto = false; }, 0x3A,
         Cajas({kComunicacion, kResumen}), 0, MotivoFallo::EscrituraFallida},
        {"comando rechazado",
         [](Banco&) {},
         200,
         {{kMsgComandoGrande, kTituloAplicacion, Icono::Ninguno},
          Cajas({kComunicacion})[0],
          Cajas({kResumen})[0]},
         0,
         MotivoFallo::ComandoRechazado},
        {"cuerpo corto",
         [&](Banco& b) {
             b.puerto.alEscribir = [&b](const std::string& t) {
                 // A body of only the sequence and command characters is too short and gives the
                 // short-reply box first.
                 b.puerto.Programar(b.plataforma.reloj, Trama(t.substr(1, 2)));
             };
         },
         0x3A,
         {{kMsgStringCorto, kTituloError, Icono::Ninguno},
          Cajas({kComunicacion})[0],
          Cajas({kResumen})[0]},
         1,
         MotivoFallo::RespuestaCorta},
    };
    for (auto& c : casos) {
        Banco b;
        c.preparar(b);
        // Every slot is filled with "x" so the reset is visible. After a failure, slot 0 reads
        // "0", slots 1 to 3 are empty, slot 4 holds a single space, and slot 5 on keeps "x".
        for (int i = 0; i <= 30; ++i) b.enlace.RespuestaParaPrueba()[i] = "x";
        const double t0 = b.plataforma.reloj;
        short campos = 4;
        EXPECT_FALSE(b.enlace.PFEjecutaComando(c.comando, campos)) << c.nombre;
        EXPECT_EQ(b.plataforma.cajas, c.cajas) << c.nombre;
        EXPECT_EQ(b.puerto.tramas.size(), c.tramas) << c.nombre << ": never sent twice";
        EXPECT_EQ(b.enlace.Respuesta()[0], "0");
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(b.enlace.Respuesta()[i], "") << c.nombre << i;
        EXPECT_EQ(b.enlace.Respuesta()[4], " ") << c.nombre;
        EXPECT_EQ(b.enlace.Respuesta()[5], "x") << c.nombre;
        // A failed exchange counts one retry; a successful one in the test above counts none.
        EXPECT_EQ(b.enlace.Reintentos(), 1) << c.nombre;
        EXPECT_EQ(b.enlace.Motivo(), c.motivo) << c.nombre;
        if (c.tramas == 0) {
            EXPECT_EQ(b.plataforma.reloj, t0) << c.nombre << ": a refused send waits for nothing";
        }
        EXPECT_LT(b.plataforma.reloj - t0, c.hasta) << c.nombre;
    }
}

// The requested count is adjusted before filling, and the table then fills one slot more than the
// adjusted count. A request of -1, 0 or 3 becomes 2: slots 1 to 3 are filled and the head is " 3".
// A request of 4 stays 4: slots 1 to 5 are filled, the head is " 5", slot 4 is empty from two FS
// in a row, and "d" is not taken.
TEST(Intercambio, AjusteDeCamposEsperados) {
    struct Caso {
        short pedido;
        short ajustado;
        std::string cabeza;
        int llenos;  // slots filled from the reply (1..llenos)
    };
    for (const auto& c :
         std::vector<Caso>{{-1, 2, " 3", 3}, {0, 2, " 3", 3}, {3, 2, " 3", 3}, {4, 4, " 5", 5}}) {
        Banco b;
        b.puerto.alEscribir = [&](const std::string& t) {
            b.puerto.Programar(b.plataforma.reloj,
                               Trama(CuerpoRespuesta(t) + kFs + "a" + kFs + kFs + "c" + kFs + "d"));
        };
        short campos = c.pedido;
        ASSERT_TRUE(b.enlace.PFEjecutaComando(0x3A, campos));
        EXPECT_EQ(campos, c.ajustado);
        EXPECT_EQ(b.enlace.Respuesta()[0], c.cabeza);
        // The reply's fields in order: the two status words from CuerpoRespuesta, then "a", "",
        // "c".
        const std::vector<std::string> esperado = {"0600", "0600", "a", "", "c"};
        for (int i = 1; i <= c.llenos; ++i)
            EXPECT_EQ(b.enlace.Respuesta()[i], esperado[i - 1]) << c.pedido << " " << i;
    }
}

// A reply with only the two status words still fills three slots, the third left empty.
TEST(Intercambio, DosCamposSoloDejanElTerceroVacio) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj, Trama(CuerpoRespuesta(t)));
    };
    short campos = 2;
    ASSERT_TRUE(b.enlace.PFEjecutaComando(0x3A, campos));
    EXPECT_EQ(b.enlace.Respuesta()[0], " 3");
    EXPECT_EQ(b.enlace.Respuesta()[3], "");
}

// The table has slots 0 to 30. Thirty fields would reach past it, so the exchange throws, as does
// indexing slot 31 or -1.
TEST(Intercambio, MasCamposQueLaTablaEsUnaFalla) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj, Trama(CuerpoRespuesta(t)));
    };
    short campos = 30;
    EXPECT_THROW(b.enlace.PFEjecutaComando(0x3A, campos), std::out_of_range);
    EXPECT_THROW(b.enlace.Respuesta()[31], std::out_of_range);
    EXPECT_THROW(b.enlace.Respuesta()[-1], std::out_of_range);
}

// The link reaches the port its owner has set at each use: a port put in place
// between requests is the next request's, and without one a request fails as on
// a closed port, with no fault and nothing waited for.
TEST(Intercambio, ElPuertoEsElQueElDuenioFijo) {
    PuertoFalso primero;
    PuertoFalso segundo;
    // The platform is built on the first port, but the link uses only the port its form has been
    // given. There is none yet, so the request fails like a closed port, with no waiting and no
    // clock movement.
    PlataformaFalsa plataforma(primero);
    Formulario formulario;
    EnlaceFiscal enlace(formulario, plataforma);
    short campos = 2;

    const double antes = plataforma.reloj;
    EXPECT_FALSE(enlace.PFEjecutaComando(0x3A, campos));
    EXPECT_EQ(enlace.Motivo(), MotivoFallo::EscrituraFallida);
    EXPECT_EQ(plataforma.cajas, Cajas({kComunicacion, kResumen}));
    EXPECT_EQ(plataforma.reloj, antes);
    EXPECT_EQ(enlace.PFEsperaInicio(), pfFalso);
    EXPECT_EQ(enlace.Motivo(), MotivoFallo::LineaColgada);
    EXPECT_EQ(plataforma.reloj, antes);
    EXPECT_EQ(plataforma.esperas, 0);

    formulario.FijarPuerto(primero);
    EXPECT_FALSE(enlace.PFEjecutaComando(0x3A, campos));
    formulario.FijarPuerto(segundo);
    EXPECT_FALSE(enlace.PFEjecutaComando(0x3B, campos));
    ASSERT_EQ(primero.tramas.size(), 1u);
    ASSERT_EQ(segundo.tramas.size(), 1u);
    // Byte 2 of a frame is its command, so each request went to the port set just before it.
    EXPECT_EQ(primero.tramas[0][2], 0x3A);
    EXPECT_EQ(segundo.tramas[0][2], 0x3B);

    // With the port removed, requests fail as at the start and nothing more reaches either port.
    formulario.QuitarPuerto();
    plataforma.cajas.clear();
    EXPECT_FALSE(enlace.PFEjecutaComando(0x3A, campos));
    EXPECT_EQ(enlace.Motivo(), MotivoFallo::EscrituraFallida);
    EXPECT_EQ(plataforma.cajas, Cajas({kComunicacion, kResumen}));
    EXPECT_EQ(primero.tramas.size() + segundo.tramas.size(), 2u);
}

TEST(SacarCampo, Tabla) {
    const std::string nul(1, '\0');
    // Fields are counted after each FS and the text ends at the NUL. Field 1 is "0600", field 2 is
    // empty (two FS in a row), field 3 is "ult", and field 4 is absent, giving "".
    const std::string r = "+:" + kFs + "0600" + kFs + kFs + "ult" + nul;
    struct Caso {
        std::string texto;
        short n;
        std::string campo;
        std::vector<std::string> cajas;
    };
    // A field number under 1 gives kCampoErroneo with a box. Text without a NUL still gives its
    // field, but with the kMsgCampoSinFin box. Empty text gives "" and no box.
    const std::vector<Caso> casos = {
        {r, 1, "0600", {}},
        {r, 2, "", {}},     // two FS in a row
        {r, 3, "ult", {}},  // ends at the NUL marker
        {r, 4, "", {}},     // not there
        {r, 0, kCampoErroneo, {kMsgCampoMenorQueUno}},
        {r, -3, kCampoErroneo, {kMsgCampoMenorQueUno}},
        {"ab" + kFs + "resto", 1, "resto", {kMsgCampoSinFin}},
        {"", 1, "", {}},
    };
    for (const auto& c : casos) {
        Banco b;
        EXPECT_EQ(b.enlace.UPRN_sacarcampo(c.texto, c.n), c.campo) << c.n;
        std::vector<std::string> textos;
        for (const auto& caja : b.plataforma.cajas) {
            textos.push_back(caja.texto);
            EXPECT_EQ(caja.titulo, kTituloAplicacion);
        }
        EXPECT_EQ(textos, c.cajas) << c.n;
    }
}

// Clearing empties Campos, resets the head to "0" and empties slots 1 to 7, leaving slot 8 onward
// as they were.
TEST(LimpiaCampos, VaciaCamposYCabezaDeLaTabla) {
    Banco b;
    b.enlace.FijarCamposParaPrueba("algo");
    for (int i = 0; i <= 30; ++i) b.enlace.RespuestaParaPrueba()[i] = "x";
    b.enlace.PFLimpiaCampos();
    EXPECT_EQ(b.enlace.Campos(), "");
    EXPECT_EQ(b.enlace.Respuesta()[0], "0");
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(b.enlace.Respuesta()[i], "");
    EXPECT_EQ(b.enlace.Respuesta()[8], "x");
}

}  // namespace
}  // namespace cotelor::prueba
