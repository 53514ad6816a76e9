// The audit commands: the fields they put on the wire and the status judgement.
#include <gtest/gtest.h>

#include "Falsos.h"
#include "pfComandos.h"
#include "pfComunicacion.h"

namespace cotelor::prueba {
namespace {

const std::string kFs(1, FS);

void ResponderCon(Banco& b, const std::string& impresora, const std::string& fiscal) {
    b.puerto.alEscribir = [&b, impresora, fiscal](const std::string& t) {
        b.puerto.Programar(b.plataforma.reloj + 0.1, Trama(CuerpoRespuesta(t, impresora, fiscal)));
    };
}

TEST(Comandos, CamposYComandoEnElCable) {
    using Fn = bool (*)(const std::string&, const std::string&, const std::string&);
    struct Caso {
        const char* nombre;
        Fn funcion;
        std::string desde, hasta, tipo;
        char comando;
        std::string datos;
    };
    const std::vector<Caso> casos = {
        {"fechas", PFCierresPorFecha, "210305", "211231", "D", 0x3A,
         kFs + "210305" + kFs + "211231" + kFs + "D"},
        {"fecha de ocho", PFCierresPorFecha, "21030599", "211231", "Tx", 0x3A,
         kFs + "210305" + kFs + "211231" + kFs + "T"},
        {"tipo vacio", PFCierresPorFecha, "210305", "211231", "", 0x3A,
         kFs + "210305" + kFs + "211231" + kFs},
        {"numeros cortos", PFCierresPorNumero, "1", "25", "T", 0x3B,
         kFs + "1" + kFs + "25" + kFs + "T"},
        {"numeros largos", PFCierresPorNumero, "123456", "abcde", "D", 0x3B,
         kFs + "1234" + kFs + "abcd" + kFs + "D"},
        {"numeros vacios", PFCierresPorNumero, "", "", "D", 0x3B, kFs + kFs + kFs + "D"},
    };
    for (const auto& c : casos) {
        Banco b;
        ResponderCon(b, "0600", "0600");
        EXPECT_TRUE(c.funcion(c.desde, c.hasta, c.tipo)) << c.nombre;
        ASSERT_EQ(b.puerto.tramas.size(), 1u) << c.nombre;
        const std::string& t = b.puerto.tramas[0];
        EXPECT_EQ(t[2], c.comando) << c.nombre;
        EXPECT_EQ(t.substr(3, t.size() - 8), c.datos) << c.nombre;
        EXPECT_EQ(pfCampos, c.datos) << c.nombre;
    }
}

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
    };
    for (const auto& c : casos) {
        Banco b;
        pfRespuesta[1] = c.impresora;
        pfRespuesta[2] = c.fiscal;
        EXPECT_EQ(PFEstadoOK(), c.ok) << c.impresora << "/" << c.fiscal;
    }
    for (const auto& c : casos) {
        if (c.impresora.empty() || c.impresora == "zz") continue;
        Banco b;
        ResponderCon(b, c.impresora, c.fiscal);
        EXPECT_EQ(PFCierresPorNumero("1", "2", "D"), c.ok) << c.impresora << "/" << c.fiscal;
        EXPECT_TRUE(b.plataforma.cajas.empty());
    }
}

TEST(Comandos, IntercambioFallidoEsFalsoAunqueElEstadoVacioPase) {
    Banco b;
    b.puerto.alEscribir = [&](const std::string&) {
        b.puerto.Programar(b.plataforma.reloj, std::string(1, NAK));
    };
    EXPECT_FALSE(PFCierresPorFecha("210305", "211231", "D"));
    EXPECT_TRUE(PFEstadoOK());
    EXPECT_EQ(b.puerto.tramas.size(), 1u);
}

TEST(Comandos, CajasDeFallo) {
    Banco b;
    pfRespuesta[1] = "0600";
    pfRespuesta[2] = "8000";
    PFMuestraFalloComando();
    const std::vector<Caja> esperado = {
        {"EL COMANDO SE EJECUTO INCORRECTAMENTE.", "IMPRESORA FISCAL", Icono::Critico},
        {"ESTADO IMPRESORA: 0600\rESTADO FISCAL: 8000", "ESTADO", Icono::Informacion},
    };
    EXPECT_EQ(b.plataforma.cajas, esperado);
}

}  // namespace
}  // namespace cotelor::prueba
