// Soak: thousands of audit commands in one process against the simulated printer
// on a pseudo-terminal, the printer drawing a fault per frame from a seeded
// generator. Every outcome must be the one its fault calls for, every command
// must put exactly one frame on the line, and memory and descriptors must stay
// flat once warmed up. The first wrong outcome stops the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "fiscal/commands/pfComandos.h"
#include "platform/ports/AbrirPuerto.h"
#include "simulator/SimuladorImpresora.h"
#include "support/EnlacePty.h"

#if defined(__SANITIZE_ADDRESS__)
#define COTELOR_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COTELOR_CON_ASAN 1
#endif
#endif

namespace cotelor::prueba {
namespace {

using sim::Escenario;

int Intercambios() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("COTELOR_SOAK_EXCHANGES", &ok);
    return ok && n > 0 ? n : 10000;
}

long RssBytes() {
    std::ifstream statm("/proc/self/statm");
    long total = 0, residentes = 0;
    statm >> total >> residentes;
    return residentes * sysconf(_SC_PAGESIZE);
}

long Descriptores() {
    long n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// What a drawn fault must end in.
struct Esperado {
    bool ok;
    std::vector<CajaVista> cajas;
};

Esperado EsperadoPara(Escenario e) {
    switch (e) {
        case Escenario::Normal:
        case Escenario::Ocupado:       // a short busy spell only stretches the wait
        case Escenario::BasuraPrevia:  // stray bytes in their own burst are dropped
            return {true, {}};
        case Escenario::Nak:
        case Escenario::ChecksumErroneo:
        case Escenario::SecuenciaErronea:
        case Escenario::ComandoErroneo:
            return {false, {kCajaProtocolo, kCajaResumen}};
        default:
            ADD_FAILURE() << "the printer drew " << sim::NombreDeEscenario(e);
            return {false, {}};
    }
}

int Avance(int antes, int despues) {
    return (despues - antes + 96) % 96;
}

TEST(Carga, MilesDeIntercambiosConFallosAlAzar) {
    const int total = Intercambios();
    sim::Opciones opciones;
    opciones.escenario = Escenario::Aleatorio;
    opciones.semilla = 20240611;
    // One DC2, then the answer: a busy spell that is short, yet really crosses the line.
    opciones.segundosOcupado = 0.02;
    sim::SimuladorEnHilo impresora(opciones);
    const std::string dispositivo = impresora.Iniciar();
    ASSERT_FALSE(dispositivo.empty()) << impresora.Error();

    EnlacePty enlace(dispositivo);
    std::map<Escenario, int> vistos;
    const int calentamiento = total / 2;
    long rssTrasCalentar = 0;
    long fdTrasCalentar = 0;
    QElapsedTimer reloj;
    reloj.start();

    // The first wrong outcome ends the run: with a fault that makes every exchange
    // wait out its deadline, going on would take hours and say nothing more.
    int hechos = 0;
    for (; hechos < total; ++hechos) {
        enlace.plataforma.cajas.clear();
        // As the window does before every command: settings again, close, open.
        AbrirPuerto(enlace.puerto, kAjustes);
        const int tramasAntes = impresora.Tramas();
        const int secuenciaAntes = enlace.fiscal.NumeroSecuencia();
        const bool huboAntes = enlace.fiscal.HuboRespuesta();

        const bool ok = PFCierresPorNumero(enlace.fiscal, "1", "5", "T").Exito();

        const Escenario e = impresora.UltimoEscenario();
        ++vistos[e];
        const Esperado esperado = EsperadoPara(e);
        bool bien = ok == esperado.ok && enlace.plataforma.cajas == esperado.cajas;
        if (esperado.ok)
            bien = bien && enlace.fiscal.Respuesta()[0] == " 3" &&
                   enlace.fiscal.Respuesta()[1] == "0600" && enlace.fiscal.Respuesta()[2] == "0600";
        else
            bien =
                bien && enlace.fiscal.Respuesta()[0] == "0" && enlace.fiscal.Respuesta()[1].empty();
        if (secuenciaAntes != 0) {
            // The frame advances the number once; an accepted reply, or a wrong
            // command byte before any reply was accepted, once more.
            const bool dos = ok || (e == Escenario::ComandoErroneo && !huboAntes);
            bien = bien && Avance(secuenciaAntes, enlace.fiscal.NumeroSecuencia()) == (dos ? 2 : 1);
        }
        bien =
            bien && enlace.fiscal.NumeroSecuencia() >= 32 && enlace.fiscal.NumeroSecuencia() <= 127;
        const int tramas = impresora.Tramas() - tramasAntes;
        if (!bien || tramas != 1) {
            ADD_FAILURE() << "exchange " << hechos << " (" << sim::NombreDeEscenario(e)
                          << "): result " << ok << ", " << enlace.plataforma.cajas.size()
                          << " boxes, slot 0 \"" << enlace.fiscal.Respuesta()[0] << "\", sequence "
                          << secuenciaAntes << " -> " << enlace.fiscal.NumeroSecuencia() << ", "
                          << tramas << " frames on the line";
            break;
        }
        if (hechos + 1 == calentamiento) {
            rssTrasCalentar = RssBytes();
            fdTrasCalentar = Descriptores();
        }
    }
    if (hechos < total) return;
    const long crecimiento = RssBytes() - rssTrasCalentar;

    EXPECT_EQ(impresora.Tramas(), total);
    EXPECT_EQ(Descriptores(), fdTrasCalentar);
    if (total >= 1000) {
        for (const Escenario e : {Escenario::Normal, Escenario::Nak, Escenario::ChecksumErroneo,
                                  Escenario::SecuenciaErronea, Escenario::ComandoErroneo,
                                  Escenario::BasuraPrevia, Escenario::Ocupado})
            EXPECT_GT(vistos[e], 0) << sim::NombreDeEscenario(e) << " was never drawn";
    }
#ifndef COTELOR_CON_ASAN
    // The sanitizer's quarantine holds freed memory back on purpose; there
    // LeakSanitizer speaks for leaks instead.
    EXPECT_LT(crecimiento, 1L << 20) << "RSS grew by " << crecimiento << " bytes over the last "
                                     << total - calentamiento << " exchanges";
#endif
    std::printf("[ soak ] %d exchanges in %.1f s; RSS after warm-up %.1f MiB, then %+ld bytes\n",
                total, static_cast<double>(reloj.elapsed()) / 1000.0,
                static_cast<double>(rssTrasCalentar) / 1048576.0, crecimiento);
    for (const auto& [e, n] : vistos)
        std::printf("[ soak ]   %-10s %d\n", sim::NombreDeEscenario(e).c_str(), n);
}

}  // namespace
}  // namespace cotelor::prueba
