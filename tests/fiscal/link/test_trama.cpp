// Outgoing frames: layout, checksum, sequence numbers and the three send checks.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "fiscal/link/pfComunicacion.h"
#include "support/Falsos.h"

namespace cotelor::prueba {
namespace {

// Runs the fiscal link on a test bench (Banco): a fake port records each write and a fake platform
// records message boxes, the clock and the random value. Each test checks the bytes that go out
// against checksums summed by hand. A frame is STX, a sequence byte, a command byte, the fields,
// ETX and four hex checksum digits. Each send advances the sequence number before building the
// frame, so tests seed it with FijarSecuenciaParaPrueba. kFs lets the data strings be written in
// wire form.
const std::string kFs(1, FS);

// The sequence byte 0x2F is the seeded 46 plus one, and 017D is the byte sum from STX through ETX:
// 2+47+59+28+49+28+53+28+84+3 = 381 = 0x17D.
TEST(Trama, EjemploTrabajadoVaAlCableByteABYte) {
    Banco b;
    b.enlace.FijarSecuenciaParaPrueba(46);  // advanced to 47 for the frame
    ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3B, kFs + "1" + kFs + "5" + kFs + "T"));
    const std::string esperado(
        "\x02\x2F\x3B\x1C\x31\x1C\x35\x1C\x54\x03"
        "017D",
        14);
    EXPECT_EQ(b.puerto.escrito, esperado);
    EXPECT_EQ(b.enlace.UltimoEnvio(), esperado);
    ASSERT_EQ(b.puerto.tramas.size(), 1u);  // one write for the whole frame
    // A successful send raises no message box.
    EXPECT_TRUE(b.plataforma.cajas.empty());
}

TEST(Trama, ChecksumCuatroDigitosMayusculasYVueltaModulo65536) {
    struct Caso {
        std::string texto;
        std::string crc;
    };
    // Each value is the byte sum kept to 16 bits. 258 × 255 = 65790, and 65790 − 65536 = 254 =
    // 00FE. 130 × 255 = 33150 = 817E, so the top bit survives. 3 × 0x55 = 255 = 00FF.
    const std::vector<Caso> casos = {
        {std::string("\x02\x20\x00\x03", 4), "0025"},  // smallest frame
        {std::string("\x02\x2F\x3B\x1C\x31\x1C\x35\x1C\x54\x03", 10), "017D"},
        {std::string(258, '\xFF'), "00FE"},  // 65790 wraps past 65535
        {std::string(130, '\xFF'), "817E"},  // 33150: bit 15 is kept
        {std::string(3, '\x55'), "00FF"},
    };
    Banco b;
    // The streamed size tells the failing case apart, since the texts hold unprintable bytes.
    for (const auto& c : casos) EXPECT_EQ(b.enlace.PFCalculaCRC(c.texto), c.crc) << c.texto.size();
    EXPECT_TRUE(b.plataforma.cajas.empty());
}

// A two-character text is refused before any summing: the result is empty and one error-titled box
// appears, so an empty return must not be read as a checksum.
TEST(Trama, ChecksumDeTextoCortoAvisaYDevuelveVacio) {
    Banco b;
    EXPECT_EQ(b.enlace.PFCalculaCRC("ab"), "");
    ASSERT_EQ(b.plataforma.cajas.size(), 1u);
    EXPECT_EQ(b.plataforma.cajas[0], (Caja{kMsgStringCorto, kTituloError, Icono::Ninguno}));
}

TEST(Trama, SinDatosOchoCaracteres) {
    Banco b;
    b.enlace.FijarSecuenciaParaPrueba(31);
    // With command 0 and no data, seed 31 becomes sequence 32 (0x20), and 2+32+0+3 = 37 gives
    // 0025, the shortest possible frame.
    ASSERT_TRUE(b.enlace.PFEnviaPaquete(0, ""));
    EXPECT_EQ(b.puerto.escrito, std::string("\x02\x20\x00\x03", 4) + "0025");
}

TEST(Trama, ComprobacionesDeEnvio) {
    const std::string cmd = kMsgComandoGrande;
    const std::string largo = kMsgDatosGrandes;
    const std::string limitador = kMsgSinLimitador;
    struct Caso {
        const char* nombre;
        int comando;
        std::string datos;
        std::vector<std::string> cajas;
    };
    // Commands 0 through 127 pass, while 128 and negative values fail. Data of up to 2048
    // characters passes and 2049 fails. Non-empty data must start with FS, but empty data skips
    // that check, as the command-127 case shows. When several checks fail, each one raises its own
    // box, in the listed order.
    const std::vector<Caso> casos = {
        {"comando 127", 127, "", {}},
        {"comando 128", 128, "", {cmd}},
        {"comando -1", -1, "", {cmd}},      // would go out as 0xFF
        {"comando -256", -256, "", {cmd}},  // would go out as 0x00, a valid-looking code
        {"2048 caracteres", 0x3A, kFs + std::string(2047, '1'), {}},
        {"2049 caracteres", 0x3A, kFs + std::string(2048, '1'), {largo}},
        {"sin separador", 0x3A, "1" + kFs, {limitador}},
        {"las tres", 200, std::string(2049, 'x'), {cmd, largo, limitador}},
    };
    for (const auto& c : casos) {
        Banco b;
        b.enlace.FijarSecuenciaParaPrueba(60);
        b.enlace.FijarUltimoEnvioParaPrueba("anterior");
        const bool ok = b.enlace.PFEnviaPaquete(c.comando, c.datos);
        EXPECT_EQ(ok, c.cajas.empty()) << c.nombre;
        std::vector<std::string> textos;
        for (const auto& caja : b.plataforma.cajas) {
            textos.push_back(caja.texto);
            EXPECT_EQ(caja.titulo, kTituloAplicacion);
            EXPECT_EQ(caja.icono, Icono::Ninguno);
        }
        EXPECT_EQ(textos, c.cajas) << c.nombre;
        // A refused send leaves no trace: nothing is written, the sequence stays at 60 and the
        // earlier last-sent text is kept.
        if (!ok) {
            EXPECT_EQ(b.puerto.escrito, "") << c.nombre;
            EXPECT_EQ(b.enlace.NumeroSecuencia(), 60) << c.nombre;
            EXPECT_EQ(b.enlace.UltimoEnvio(), "anterior") << c.nombre;
        } else {
            // On success the frame's sequence byte is the seeded 60 plus one.
            EXPECT_EQ(b.puerto.escrito[1], 61) << c.nombre;
        }
    }
}

TEST(Trama, PuertoCerradoRechazaElEnvioAlInstante) {
    Banco b;
    b.puerto.abierto = false;
    EXPECT_FALSE(b.enlace.PFEnviaPaquete(0x3A, ""));
    // With the port closed the call fails without waiting, so the clock still reads 1000.25
    // afterwards.
    EXPECT_EQ(b.plataforma.reloj, 1000.25);
}

TEST(ArmarTrama, SecuenciaComandoDatosYSuma) {
    struct Caso {
        const char* nombre;
        short secuencia;
        int comando;
        std::string datos;
        std::string trama;
    };
    const std::vector<Caso> casos = {
        {"ejemplo trabajado", 47, 0x3B, kFs + "1" + kFs + "5" + kFs + "T",
         std::string("\x02\x2F\x3B\x1C\x31\x1C\x35\x1C\x54\x03", 10) + "017D"},
        {"la menor", 32, 0, "", std::string("\x02\x20\x00\x03", 4) + "0025"},
        {"secuencia 127", 127, 127, kFs, std::string("\x02\x7F\x7F\x1C\x03", 5) + "011F"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ArmarTrama(c.secuencia, c.comando, c.datos), c.trama) << c.nombre;
}

TEST(VerificarRespuesta, CadaComprobacionPorSuNombre) {
    // Sent: sequence '+' (43), command ':' (0x3A), one field.
    const std::string enviada = Trama("+:" + kFs + "1");
    const std::string buena = "+:" + kFs + "0600" + kFs + "0600";
    // The checksum text read, made from the right one for the body.
    using Suma = std::function<std::string(std::string correcta)>;
    const Suma correcta = [](std::string s) { return s; };
    const Suma ceros = [](std::string) { return std::string("0000"); };
    const Suma minusculas = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    const Suma conDeMas = [](std::string s) { return s + "12"; };
    struct Caso {
        const char* nombre;
        std::string cuerpo;
        Suma suma;
        Veredicto veredicto;
    };
    const std::vector<Caso> casos = {
        {"aceptada", buena, correcta, Veredicto::Aceptada},
        {"suma distinta", buena, ceros, Veredicto::SumaDistinta},
        {"suma en minusculas", "+:" + kFs + "060A", minusculas, Veredicto::SumaDistinta},
        {"suma con caracteres de mas", buena, conDeMas, Veredicto::SumaDistinta},
        {"secuencia distinta", "," + buena.substr(1), correcta, Veredicto::SecuenciaDistinta},
        {"comando distinto", "+;" + buena.substr(2), correcta, Veredicto::ComandoDistinto},
        {"eco de la trama enviada", "+:" + kFs + "1", correcta, Veredicto::Eco},
        // The checks run in order: the sum is judged before the sequence.
        {"suma y secuencia distintas", "," + buena.substr(1), ceros, Veredicto::SumaDistinta},
    };
    for (const auto& c : casos) {
        // The checksum covers STX, the body and ETX. In the lower-case case the body ending in
        // 060A sums to 349 = 015D, and lowering its D makes it no longer match. The echo case
        // fails even though its checksum, sequence and command all agree, because its body equals
        // the one sent.
        const std::string suma = c.suma(ChecksumTexto(STX + c.cuerpo + ETX));
        EXPECT_EQ(VerificarRespuesta(c.cuerpo, suma, enviada), c.veredicto) << c.nombre;
    }
}

TEST(Secuencia, PrimerNumeroSalidaDelAzarYCiclo) {
    struct Caso {
        double azar;
        short primeraTrama;
    };
    // The fraction is truncated, never rounded: 0.49 gives 32 + 9, so the first frame carries 42.
    for (const auto& c :
         std::vector<Caso>{{0.0, 33}, {0.49, 42}, {0.5, 43}, {0.999999, 52}, {1.0, 52}}) {
        Banco b;
        b.plataforma.aleatorio = c.azar;
        ASSERT_TRUE(b.enlace.PFEnviaPaquete(0x3A, ""));
        EXPECT_EQ(static_cast<unsigned char>(b.puerto.escrito[1]), c.primeraTrama) << c.azar;
    }
    Banco b;
    // Chooses the first number, does not advance.
    EXPECT_EQ(b.enlace.PFProximaSecuencia("x"), 42);
    EXPECT_EQ(b.enlace.PFProximaSecuencia(""), 42);
    // Once a number exists, "p" or "P" advances it by one, while "x" and "" leave it unchanged.
    EXPECT_EQ(b.enlace.PFProximaSecuencia("p"), 43);
    EXPECT_EQ(b.enlace.PFProximaSecuencia("P"), 44);
    b.enlace.FijarSecuenciaParaPrueba(126);
    EXPECT_EQ(b.enlace.PFProximaSecuencia("P"), 127);
    EXPECT_EQ(b.enlace.PFProximaSecuencia("P"), 32);  // 128 is never used
}

TEST(VaciaEntrada, DescartaTodoLoQueEspera) {
    Banco b;
    // Programar queues the bytes for time 0, and Entregar moves everything due by the current
    // clock into the input, so six characters are waiting before the flush.
    b.puerto.Programar(0, "basura");
    b.puerto.Entregar(b.plataforma.reloj);
    b.enlace.PFVaciaEntrada();
    EXPECT_EQ(b.puerto.InBufferCount(), 0);
    EXPECT_EQ(b.plataforma.cesiones, 6);  // one yield per discarded character
}

}  // namespace
}  // namespace cotelor::prueba
