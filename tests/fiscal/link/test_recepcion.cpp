// Reception of the printer's reply: the three stages run in order as the exchange
// runs them, against scripted bursts on the fake port and a fake clock.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "fiscal/link/pfComunicacion.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

const std::string kFs(1, FS);
const std::string kStx(1, STX), kEtx(1, ETX), kDc2(1, DC2), kNak(1, NAK);

// One exchange as a request makes it, read as the stages answer.
struct Recepcion {
    // 1..3: the stage that decided (an accepted reply: 3); 4: the status words
    int etapa = 0;
    short resultado = pfFalso;
};

using Etapa = short (EnlaceFiscal::*)();

Recepcion Recibir(EnlaceFiscal& enlace, const std::string& datos) {
    const Intercambio x = enlace.Intercambiar(0x3A, datos, enlace.Limites());
    if (x.aceptado) return {3, pfVerdadero};
    return {static_cast<int>(x.etapa), ErrorDeProtocolo(x.motivo) ? pfNak : pfFalso};
}

// The sequence number of the frame last written.
short SecuenciaEscrita(const PuertoFalso& puerto) {
    return static_cast<short>(static_cast<unsigned char>(puerto.tramas.back()[1]));
}

struct Rafaga {
    double t;  // seconds after the frame went out
    std::string bytes;
};

// A frame is sent with sequence 43 and command 0x3A; `respuesta` builds the line's
// bursts from that frame.
struct Caso {
    const char* nombre;
    std::function<std::vector<Rafaga>(const std::string& trama)> respuesta;
    int etapa;
    short resultado;
    enum { Vacio, Conservado, Cuerpo } recibido;
    int avanceSecuencia;  // after the one of the frame itself
    bool hubo;            // pfHuboRespuesta afterwards
    MotivoFallo motivo;   // what the link records
    std::vector<std::string> cajas = {};
    double fin = -1;  // when given: the clock at the end, in seconds after the frame
};

std::string Ok(const std::string& trama) {
    return Trama(CuerpoRespuesta(trama));
}

std::string ConCrc(const std::string& cuerpo, const std::string& crc) {
    return kStx + cuerpo + kEtx + crc;
}

// The checksum digits of a reply body, worked out here rather than by the link's
// own helper, so a fault in that helper cannot hide itself.
std::string CrcPropio(const std::string& cuerpo) {
    unsigned long suma = STX + ETX;
    for (unsigned char c : cuerpo) suma += c;
    char digitos[8];
    std::snprintf(digitos, sizeof digitos, "%04lX", suma % 65536);
    return digitos;
}

// DC2 once a second for twelve seconds, each stretching the deadline of the stage
// it falls in; the stage began 0.1 s after the frame, so its deadline (clock 1010)
// moves to 1022, which is 21.75 s after the frame.
std::vector<Rafaga> OcupadoDoceSegundos(const std::string& antes, const std::string& despues) {
    std::vector<Rafaga> v{{0.1, antes}};
    for (int i = 1; i <= 12; ++i) v.push_back({1.0 * i, kDc2});
    v.push_back({21.75, despues});
    return v;
}

const std::vector<Caso>& Casos() {
    static const std::vector<Caso> casos = {
        {"respuesta limpia",
         [](auto& t) {
             return std::vector<Rafaga>{{0.05, Ok(t)}};
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"byte a byte",
         [](auto& t) {
             std::vector<Rafaga> v;
             const std::string r = Ok(t);
             for (std::size_t i = 0; i < r.size(); ++i)
                 v.push_back({0.01 * double(i + 1), r.substr(i, 1)});
             return v;
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"silencio", [](auto&) { return std::vector<Rafaga>{}; }, 1, pfFalso, Caso::Vacio, 0, false,
         MotivoFallo::SinRespuesta},
        {"NAK al principio",
         [](auto&) {
             return std::vector<Rafaga>{{0.1, kNak}};
         },
         1, pfNak, Caso::Vacio, 0, false, MotivoFallo::Nak},
        {"DC2 cada 0,9 s durante 30 s",
         [](auto& t) {
             std::vector<Rafaga> v;
             for (int i = 1; i <= 33; ++i) v.push_back({0.9 * i, kDc2});
             v.push_back({30.0, Ok(t)});
             return v;
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"DC2 en la misma rafaga que la respuesta",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, kDc2 + Ok(t)}};
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"respuesta justo en el plazo",  // frame at 1000.25, deadline 1010
         [](auto& t) {
             return std::vector<Rafaga>{{9.75, Ok(t)}};
         },
         3,
         pfVerdadero,
         Caso::Cuerpo,
         1,
         true,
         MotivoFallo::Ninguno,
         {},
         9.75},
        {"DC2 en el cuerpo mas de diez segundos",
         [](auto& t) {
             const std::string r = Ok(t);
             return OcupadoDoceSegundos(r.substr(0, 4), r.substr(4));
         },
         3,
         pfVerdadero,
         Caso::Cuerpo,
         1,
         true,
         MotivoFallo::Ninguno,
         {},
         21.75},
        {"DC2 antes del checksum mas de diez segundos",
         [](auto& t) {
             const std::string r = Ok(t);
             return OcupadoDoceSegundos(r.substr(0, r.size() - 4), r.substr(r.size() - 4));
         },
         3,
         pfVerdadero,
         Caso::Cuerpo,
         1,
         true,
         MotivoFallo::Ninguno,
         {},
         21.75},
        {"basura en la misma rafaga que la respuesta",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, "xx" + Ok(t)}};
         },
         1, pfFalso, Caso::Vacio, 0, false, MotivoFallo::SinRespuesta},
        {"basura y luego la respuesta",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, "xx"}, {0.3, Ok(t)}};
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"NAK y DC2 dentro del cuerpo se ignoran",
         [](auto& t) {
             const std::string c = CuerpoRespuesta(t);
             const std::string crc = ChecksumTexto(kStx + c + kEtx);
             return std::vector<Rafaga>{
                 {0.1, kStx + c.substr(0, 3) + kNak + kDc2 + c.substr(3) + kEtx + crc}};
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"STX dentro del cuerpo",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, kStx + t.substr(1, 2) + kStx}};
         },
         2, pfNak, Caso::Vacio, 0, false, MotivoFallo::TramaInterrumpida},
        {"checksum en minusculas",
         [](auto& t) {
             const std::string c = t.substr(1, 2) + kFs + "0600" + kFs + "060A";  // sums to ...A..
             std::string crc = ChecksumTexto(kStx + c + kEtx);
             for (auto& ch : crc) ch = static_cast<char>(std::tolower(ch));
             return std::vector<Rafaga>{{0.1, ConCrc(c, crc)}};
         },
         3, pfNak, Caso::Vacio, 0, false, MotivoFallo::SumaErronea},
        {"caracteres de mas junto al checksum",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, Ok(t) + "12"}};
         },
         3, pfNak, Caso::Vacio, 0, false, MotivoFallo::SumaErronea},
        {"NAK entre los digitos del checksum",
         [](auto& t) {
             const std::string c = CuerpoRespuesta(t);
             const std::string crc = CrcPropio(c);
             return std::vector<Rafaga>{{0.1, ConCrc(c, crc.substr(0, 2) + kNak + crc.substr(2))}};
         },
         3, pfVerdadero, Caso::Cuerpo, 1, true, MotivoFallo::Ninguno},
        {"suma del checksum entre 8000 y FFFF",
         [](auto& t) {
             // 130 bytes of 0xFF alone add up to 33150: the sum is 0x83C8.
             const std::string c = CuerpoRespuesta(t) + kFs + std::string(130, '\xFF');
             return std::vector<Rafaga>{{0.1, ConCrc(c, CrcPropio(c))}};
         },
         3, pfVerdadero, Caso::Conservado, 1, true, MotivoFallo::Ninguno},
        {"ETX entre los digitos del checksum",
         [](auto& t) {
             const std::string c = CuerpoRespuesta(t);
             return std::vector<Rafaga>{{0.1, ConCrc(c, "01" + kEtx + "23")}};
         },
         3, pfNak, Caso::Conservado, 0, false, MotivoFallo::TramaInterrumpida},
        {"checksum que no llega",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, kStx + CuerpoRespuesta(t) + kEtx + "01"}};
         },
         3, pfFalso, Caso::Conservado, 0, false, MotivoFallo::SinRespuesta},
        {"cuerpo de dos caracteres",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, Trama(t.substr(1, 2))}};
         },
         3,
         pfFalso,
         Caso::Conservado,
         0,
         false,
         MotivoFallo::RespuestaCorta,
         {kMsgStringCorto}},
        // Sequence, command and FS: long enough for the stages, which take it;
        // its status words are missing, so the exchange refuses it after them.
        {"cuerpo de tres caracteres",
         [](auto& t) {
             return std::vector<Rafaga>{
                 {0.1, ConCrc(t.substr(1, 2) + kFs, CrcPropio(t.substr(1, 2) + kFs))}};
         },
         4, pfNak, Caso::Vacio, 1, true, MotivoFallo::EstadoIlegible},
        {"otra secuencia",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, Trama("!" + CuerpoRespuesta(t).substr(1))}};
         },
         3, pfNak, Caso::Vacio, 0, false, MotivoFallo::SecuenciaErronea},
        {"otro comando sin respuesta previa",
         [](auto& t) {
             return std::vector<Rafaga>{
                 {0.1, Trama(t.substr(1, 1) + ";" + CuerpoRespuesta(t).substr(2))}};
         },
         3, pfNak, Caso::Vacio, 1, false, MotivoFallo::ComandoErroneo},
        {"eco de la propia trama",
         [](auto& t) {
             return std::vector<Rafaga>{{0.05, t}};
         },
         3, pfNak, Caso::Vacio, 0, false, MotivoFallo::Eco},
        // A scale or a GPS on the port: a line four times a second, for minutes.
        // The stray lines stretch the wait ten seconds in all (to 1020),
        // not one second each for ever.
        {"un equipo que habla solo",
         [](auto&) {
             std::vector<Rafaga> v;
             for (int i = 1; i <= 1200; ++i)
                 v.push_back({0.25 * i, "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n"});
             return v;
         },
         1,
         pfFalso,
         Caso::Vacio,
         0,
         false,
         MotivoFallo::SinRespuesta,
         {},
         19.75 + 1e-6},  // the fake clock stops a microsecond past the deadline
        {"un cuerpo sin fin",
         [](auto& t) {
             return std::vector<Rafaga>{{0.1, kStx + t.substr(1, 2) + std::string(100000, 'x')}};
         },
         2, pfNak, Caso::Vacio, 0, false, MotivoFallo::RespuestaLarga},
        {"el cuerpo mas largo que cabe",
         [](auto& t) {
             std::string c = CuerpoRespuesta(t) + kFs;
             c += std::string(kMaxCuerpoRespuesta - c.size(), 'x');
             return std::vector<Rafaga>{{0.1, ConCrc(c, CrcPropio(c))}};
         },
         3, pfVerdadero, Caso::Conservado, 1, true, MotivoFallo::Ninguno},
        // The limit is exact, and it is the README's 2050: the longest body
        // allowed is taken, one character more is refused.
        {"un cuerpo de 2050 caracteres",
         [](auto& t) {
             std::string c = CuerpoRespuesta(t) + kFs;
             c += std::string(2050 - c.size(), 'x');
             return std::vector<Rafaga>{{0.1, ConCrc(c, CrcPropio(c))}};
         },
         3, pfVerdadero, Caso::Conservado, 1, true, MotivoFallo::Ninguno},
        {"un cuerpo de 2051 caracteres",
         [](auto& t) {
             std::string c = CuerpoRespuesta(t) + kFs;
             c += std::string(2051 - c.size(), 'x');
             return std::vector<Rafaga>{{0.1, ConCrc(c, CrcPropio(c))}};
         },
         2, pfNak, Caso::Vacio, 0, false, MotivoFallo::RespuestaLarga},
        {"un checksum sin fin",
         [](auto& t) {
             return std::vector<Rafaga>{
                 {0.1, kStx + CuerpoRespuesta(t) + kEtx + std::string(100000, '0')}};
         },
         3, pfNak, Caso::Vacio, 0, false, MotivoFallo::SumaErronea},
    };
    return casos;
}

class TablaRecepcion : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TablaRecepcion, ResultadoRecibidoSecuenciaYRespuesta) {
    const Caso& c = Casos()[GetParam()];
    Banco b;
    const double t0 = b.plataforma.reloj;
    b.puerto.alEscribir = [&](const std::string& trama) {
        for (const auto& r : c.respuesta(trama)) b.puerto.Programar(t0 + r.t, r.bytes);
    };
    const Recepcion r = Recibir(b.enlace, kFs + "210301" + kFs + "211231" + kFs + "D");
    const short secuencia = SecuenciaEscrita(b.puerto);
    EXPECT_EQ(r.etapa, c.etapa);
    EXPECT_EQ(r.resultado, c.resultado);
    const std::string cuerpo = CuerpoRespuesta(b.puerto.escrito);
    switch (c.recibido) {
        case Caso::Vacio:
            EXPECT_EQ(b.enlace.Recibido(), "");
            break;
        case Caso::Cuerpo:
            EXPECT_EQ(b.enlace.Recibido(), cuerpo);
            break;
        case Caso::Conservado:
            EXPECT_FALSE(b.enlace.Recibido().empty());
            break;
    }
    EXPECT_EQ(b.enlace.NumeroSecuencia(), secuencia + c.avanceSecuencia);
    EXPECT_EQ(b.enlace.HuboRespuesta(), c.hubo);
    EXPECT_EQ(b.enlace.Motivo(), c.motivo);
    std::vector<std::string> textos;
    for (const auto& caja : b.plataforma.cajas) textos.push_back(caja.texto);
    EXPECT_EQ(textos, c.cajas);
    EXPECT_EQ(b.puerto.tramas.size(), 1u);
    if (c.fin >= 0) {
        EXPECT_DOUBLE_EQ(b.plataforma.reloj - t0, c.fin);
    }
}

INSTANTIATE_TEST_SUITE_P(Recepcion, TablaRecepcion,
                         ::testing::Range<std::size_t>(0, Casos().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& fila) {
                             std::string n = Casos()[fila.param].nombre;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Busy notices stretch each stage for as long as they come, but the whole wait
// ends at its limit, whichever stage it falls in; the reason says so.
TEST(Recepcion, LaEsperaEnteraTieneUnLimite) {
    const std::vector<std::pair<const char*, std::string>> antes = {
        {"inicio", ""}, {"cuerpo", kStx + "+:"}, {"checksum", kStx + "+:" + kFs + "0600" + kEtx}};
    for (const auto& [nombre, prefijo] : antes) {
        Banco b;
        LimitesRecepcion limites;
        limites.segundosTotales = Segundos(60);
        b.enlace.FijarLimites(limites);
        const double t0 = b.plataforma.reloj;
        b.puerto.alEscribir = [&, prefijo = prefijo](const std::string&) {
            if (!prefijo.empty()) b.puerto.Programar(t0 + 0.1, prefijo);
            for (int i = 1; i <= 4000; ++i) b.puerto.Programar(t0 + 0.5 * i, kDc2);
        };
        const Recepcion r = Recibir(b.enlace, kFs + "1");
        EXPECT_EQ(r.resultado, pfFalso) << nombre;
        EXPECT_EQ(b.enlace.Motivo(), MotivoFallo::EsperaAgotada) << nombre;
        EXPECT_NEAR(b.plataforma.reloj - t0, 60.0, 0.01) << nombre;
    }
    // The default lets a printer busy with a long report go on for minutes.
    EXPECT_GE(LimitesRecepcion{}.segundosTotales, Segundos(600));
}

// A reply that starts and then never runs dry (each byte taken lets the next
// arrive: busy or refused notices flooding after the start byte) is ended by the
// whole wait, in the body and in the checksum alike.
TEST(Recepcion, UnaRespuestaQueNoSeSecaTerminaConLaEsperaEntera) {
    struct Inundacion {
        const char* nombre;
        std::string prefijo;  // up to the stage that floods
        Etapa etapa;
        char aviso;
        // Busy notices keep the stage's own deadline ahead, so the whole wait
        // is what ran out; refusals do not, so the stage's had run out first.
        // The checksum stage judges what it took by then, as at its deadline.
        short resultado;
        MotivoFallo motivo;
    };
    const std::string cuerpo = kStx + "+:", checksum = kStx + "+:" + kFs + "0600" + kEtx;
    const std::vector<Inundacion> casos = {
        {"DC2 en el cuerpo", cuerpo, &EnlaceFiscal::PFLeePaquete, DC2, pfFalso,
         MotivoFallo::EsperaAgotada},
        {"NAK en el cuerpo", cuerpo, &EnlaceFiscal::PFLeePaquete, NAK, pfFalso,
         MotivoFallo::SinRespuesta},
        {"DC2 en el checksum", checksum, &EnlaceFiscal::PFControlaCRC, DC2, pfNak,
         MotivoFallo::SumaErronea},
        {"NAK en el checksum", checksum, &EnlaceFiscal::PFControlaCRC, NAK, pfNak,
         MotivoFallo::SumaErronea},
    };
    for (const Inundacion& c : casos) {
        Banco b;
        LimitesRecepcion limites;
        limites.segundosTotales = Segundos(60);
        b.enlace.FijarLimites(limites);
        const double t0 = b.plataforma.reloj;
        b.puerto.alEscribir = [&](const std::string&) { b.puerto.Programar(t0 + 0.1, c.prefijo); };
        ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3A, kFs + "1"));
        ASSERT_EQ(b.enlace.PFEsperaInicio(), pfVerdadero) << c.nombre;
        if (c.etapa == &EnlaceFiscal::PFControlaCRC) {
            ASSERT_EQ(b.enlace.PFLeePaquete(), pfVerdadero) << c.nombre;
        }
        // From here every byte taken puts the next one in the input at once, a
        // millisecond later: the input never runs dry. Bounded, so a link that
        // ignored the limit would end, but far too late.
        std::size_t leidos = 0;
        b.puerto.alLeer = [&] {
            b.plataforma.reloj += 0.001;
            if (++leidos < 300000) {
                b.puerto.Programar(b.plataforma.reloj, std::string(1, c.aviso));
                b.puerto.Entregar(b.plataforma.reloj);
            }
        };
        b.puerto.Programar(b.plataforma.reloj, std::string(1, c.aviso));
        EXPECT_EQ((b.enlace.*c.etapa)(), c.resultado) << c.nombre;
        EXPECT_EQ(b.enlace.Motivo(), c.motivo) << c.nombre;
        EXPECT_NEAR(b.plataforma.reloj - t0, 60.0, 0.01) << c.nombre;
    }
}

// Stray bytes before the start stretch the wait ten seconds in all for each
// frame: a later request on the same link gets its whole allowance again.
TEST(Recepcion, LaToleranciaDeExtraniosEsPorTrama) {
    Banco b;
    double t0 = 0;
    b.puerto.alEscribir = [&](const std::string&) {
        t0 = b.plataforma.reloj;
        for (int i = 1; i <= 200; ++i)
            b.puerto.Programar(t0 + 0.25 * i, "$GPGGA,123519,4807.038,N*47\r\n");
    };
    for (int pedido = 1; pedido <= 3; ++pedido) {
        // Each starts at a quarter past, so its deadline is 9.75 s away, and
        // the stray lines add ten seconds to it.
        b.plataforma.reloj = std::floor(b.plataforma.reloj) + 100.25;
        ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3A, kFs + "1"));
        EXPECT_EQ(b.enlace.PFEsperaInicio(), pfFalso) << pedido;
        EXPECT_EQ(b.enlace.Motivo(), MotivoFallo::SinRespuesta) << pedido;
        EXPECT_NEAR(b.plataforma.reloj - t0, 19.75, 1e-3) << "pedido " << pedido;
    }
}

// Noise that keeps coming while the input is emptied (one byte a millisecond,
// a line at 9600 baud) does not keep the emptying, nor the stage, going.
TEST(Recepcion, VaciarLaEntradaTieneLimite) {
    Banco b;
    const double t0 = b.plataforma.reloj;
    std::size_t leidos = 0;
    b.puerto.alLeer = [&] {
        ++leidos;
        b.plataforma.reloj += 0.001;
        if (leidos < 200000) b.puerto.Programar(b.plataforma.reloj, "x");
    };
    b.puerto.alEscribir = [&](const std::string&) { b.puerto.Programar(t0 + 0.1, "xx"); };
    ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3A, kFs + "1"));
    EXPECT_EQ(b.enlace.PFEsperaInicio(), pfFalso);
    EXPECT_EQ(b.enlace.Motivo(), MotivoFallo::SinRespuesta);
    EXPECT_LT(b.plataforma.reloj - t0, 22.0);
    EXPECT_LT(leidos, 30000u);
}

TEST(Recepcion, PlazoEntreNuevePuntoCincoYDiezPuntoCinco) {
    // The give-up time is clock + 10 rounded to a whole second, halves to even.
    struct Inicio {
        double inicio;
        double espera;
    };
    for (const auto& c :
         std::vector<Inicio>{{1000.25, 9.75}, {1000.5, 9.5}, {1001.5, 10.5}, {1000.75, 10.25}}) {
        Banco b;
        b.plataforma.reloj = c.inicio;
        EXPECT_EQ(b.enlace.PFEsperaInicio(), pfFalso);
        EXPECT_NEAR(b.plataforma.reloj - c.inicio, c.espera, 1e-3) << c.inicio;
        EXPECT_LT(b.plataforma.esperas, 5) << "the wait must block, not poll";
    }
}

TEST(Recepcion, CadaDC2CorreElPlazoUnSegundoEnCadaEtapa) {
    // Deadline 1010; fifteen DC2s, 0.8 s apart, keep coming after it and move it
    // to 1025. (A deadline taken afresh at the last DC2 would be 1022.)
    const std::vector<std::pair<const char*, Etapa>> etapas = {
        {"inicio", &EnlaceFiscal::PFEsperaInicio},
        {"cuerpo", &EnlaceFiscal::PFLeePaquete},
        {"checksum", &EnlaceFiscal::PFControlaCRC}};
    for (const auto& [nombre, etapa] : etapas) {
        Banco b;
        for (int i = 1; i <= 15; ++i) b.puerto.Programar(1000.25 + 0.8 * i, kDc2);
        EXPECT_EQ((b.enlace.*etapa)(), pfFalso) << nombre;
        EXPECT_NEAR(b.plataforma.reloj, 1025.0, 1e-3) << nombre;
    }
}

TEST(Recepcion, PlazoVencidoDuranteUnaRafagaVerificaLoRecibido) {
    // Stage 3 looks at its deadline only once the input runs dry: a burst taken
    // across the deadline is verified as it stands (here two digits: rejected),
    // not dropped as a time-out.
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        const std::string r = Ok(t);
        b.puerto.Programar(b.plataforma.reloj + 0.1, r.substr(0, r.size() - 4));
        b.puerto.Programar(b.plataforma.reloj + 9.5, r.substr(r.size() - 4, 2));
    };
    ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3A, ""));
    ASSERT_EQ(b.enlace.PFEsperaInicio(), pfVerdadero);
    ASSERT_EQ(b.enlace.PFLeePaquete(), pfVerdadero);
    b.puerto.alLeer = [&] { b.plataforma.reloj += 0.5; };
    EXPECT_EQ(b.enlace.PFControlaCRC(), pfNak);
    EXPECT_EQ(b.enlace.Recibido(), "");
}

// Some bytes come 0.1 s after the frame and the line hangs up in the same
// moment: they are all taken and judged first, and a stage then left waiting
// ends there, as its deadline would, instead of ten seconds later.
TEST(Recepcion, LineaColgada) {
    struct Fila {
        const char* nombre;
        std::function<std::string(const std::string& respuesta)> antes;
        int etapa;
        short resultado;
        MotivoFallo motivo;
    };
    const std::vector<Fila> filas = {
        {"sin nada", [](auto&) { return std::string(); }, 1, pfFalso, MotivoFallo::LineaColgada},
        {"solo ruido", [](auto&) { return std::string("xy"); }, 1, pfFalso,
         MotivoFallo::LineaColgada},
        {"media respuesta", [](auto& r) { return r.substr(0, r.size() / 2); }, 2, pfFalso,
         MotivoFallo::LineaColgada},
        {"sin dos digitos", [](auto& r) { return r.substr(0, r.size() - 2); }, 3, pfFalso,
         MotivoFallo::LineaColgada},
        {"NAK", [](auto&) { return kNak; }, 1, pfNak, MotivoFallo::Nak},
        {"respuesta entera", [](auto& r) { return r; }, 3, pfVerdadero, MotivoFallo::Ninguno},
    };
    for (const Fila& f : filas) {
        Banco b;
        const double t0 = b.plataforma.reloj;
        b.puerto.alEscribir = [&](const std::string& t) {
            if (const std::string bytes = f.antes(Ok(t)); !bytes.empty())
                b.puerto.Programar(t0 + 0.1, bytes);
            b.puerto.Colgar(t0 + 0.1);
            b.puerto.Programar(t0 + 0.5, Ok(t));  // would be too late: never comes
        };
        const Recepcion r = Recibir(b.enlace, "");
        EXPECT_EQ(r.etapa, f.etapa) << f.nombre;
        EXPECT_EQ(r.resultado, f.resultado) << f.nombre;
        EXPECT_EQ(b.enlace.Motivo(), f.motivo) << f.nombre;
        EXPECT_EQ(b.enlace.HuboRespuesta(), f.resultado == pfVerdadero) << f.nombre;
        if (f.resultado == pfVerdadero) {
            EXPECT_EQ(b.enlace.Recibido(), CuerpoRespuesta(b.puerto.escrito)) << f.nombre;
        }
        // Ended by the hang-up (or the byte before it), not by a deadline.
        EXPECT_LE(b.plataforma.reloj - t0, 0.1 + 1e-3) << f.nombre;
        EXPECT_LT(b.plataforma.esperas, 6) << f.nombre << ": a hung-up line is not waited on";
        EXPECT_EQ(b.puerto.InBufferCount(), 0) << f.nombre;
    }
}

TEST(Recepcion, OtroComandoTrasUnaRespuestaAceptadaNoAvanzaLaSecuencia) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj + 0.1, Ok(t));
    };
    ASSERT_EQ(Recibir(b.enlace, "").resultado, pfVerdadero);
    ASSERT_TRUE(b.enlace.HuboRespuesta());
    b.puerto.alEscribir = [&](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj + 0.1, Trama(t.substr(1, 1) + "X" + kFs + "0600"));
    };
    EXPECT_EQ(Recibir(b.enlace, "").resultado, pfNak);
    const short secuencia = SecuenciaEscrita(b.puerto);
    EXPECT_EQ(b.enlace.NumeroSecuencia(), secuencia);
}

}  // namespace
}  // namespace cotelor::prueba
