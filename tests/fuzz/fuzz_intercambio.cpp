// One whole command exchange driven by the fuzzer: the printer's answer bytes,
// where the bursts break and how far the clock jumps between them all come from
// the input. After each run a reference model of the reception rules, written
// here on its own (it shares no code with the link, only the names of the box
// texts), says what the exchange had to end with, and every observable result
// is compared with it.
//
// Input layout:
//   byte 0   bit 0: command 0x3B (else 0x3A); bit 1: a reply was accepted before;
//            bits 2-7: start of the clock, in sixteenths of a second past 1000
//   byte 1   below 192: sequence number 32 + b % 96 before the frame is built;
//            from 192 on: fresh start, the random fraction (b - 192) / 64
//   3 x      length byte, then that many field bytes (length modulo the field's
//            width plus one: 6/4, 6/4, 1)
//   bursts   gap byte (sixteenths of a second after the previous burst, the first
//            counted from the frame's write), header byte (bits 0-6: length;
//            bit 7: append the correct checksum of the burst's last STX..ETX),
//            then the bytes
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/commands/pfComandos.h"
#include "fiscal/link/pfComunicacion.h"
#include "fiscal/shared/pfMensajes.h"
#include "support/Falsos.h"

namespace {

using cotelor::prueba::Caja;
using cotelor::prueba::PlataformaFalsa;
using cotelor::prueba::PuertoFalso;

// Control characters, spelled out again so the model owns its alphabet.
constexpr unsigned char kStx = 0x02, kEtx = 0x03, kDc2 = 0x12, kNak = 0x15, kFs = 0x1C;
constexpr double kInicioReloj = 1000.0;

[[noreturn]] void Falla(const char* que) {
    std::fprintf(stderr, "fuzz_intercambio: %s\n", que);
    std::abort();
}

void Exigir(bool condicion, const char* que) {
    if (!condicion) Falla(que);
}

// ---------------------------------------------------------------- the input

class Lector {
  public:
    Lector(const std::uint8_t* datos, std::size_t tamano) : d_(datos), n_(tamano) {}
    bool Quedan() const { return i_ < n_; }
    std::uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
    std::string Bytes(std::size_t cuantos) {
        cuantos = std::min(cuantos, n_ - i_);
        std::string s(reinterpret_cast<const char*>(d_ + i_), cuantos);
        i_ += cuantos;
        return s;
    }

  private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t i_ = 0;
};

struct Rafaga {
    double t;  // absolute time on the fake clock
    std::string bytes;
};

std::string Hex4(unsigned long suma) {
    static const char digitos[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = digitos[suma & 0xF];
        suma >>= 4;
    }
    return s;
}

// Sum of the codes, kept modulo 65536 as four upper-case hex digits.
std::string Suma(const std::string& texto) {
    unsigned long s = 0;
    for (unsigned char c : texto) s += c;
    return Hex4(s & 0xFFFF);
}

// --------------------------------------------------------- reference model

struct Esperado {
    bool ok = false;
    std::string recibido;
    int secuencia = 0;
    bool huboRespuesta = false;
    double relojFinal = 0;
    std::vector<std::string> cajas;  // texts, in order
};

double RedondeoPar(double x) {
    const double abajo = std::floor(x);
    const double resto = x - abajo;
    if (resto < 0.5) return abajo;
    if (resto > 0.5) return abajo + 1;
    return std::fmod(abajo, 2.0) == 0 ? abajo : abajo + 1;
}

// The line as the link sees it: bursts land in the input when the clock reaches
// their time; the clock moves only while nothing is waiting.
class Linea {
  public:
    Linea(std::vector<Rafaga> rafagas, double t) : rafagas_(std::move(rafagas)), t_(t) { Llegar(); }
    double Ahora() const { return t_; }
    bool HayEntrada() const { return i_ < entrada_.size(); }
    unsigned char Tomar() { return static_cast<unsigned char>(entrada_[i_++]); }
    void Descartar() { i_ = entrada_.size(); }
    // Waits until something is waiting or the deadline passes; false on time-out.
    bool Esperar(double plazo) {
        if (HayEntrada()) return true;
        if (r_ < rafagas_.size() && rafagas_[r_].t <= plazo) {
            t_ = std::max(t_, rafagas_[r_].t);
            Llegar();
            if (HayEntrada()) return true;
            return Esperar(plazo);  // empty bursts bring nothing
        }
        t_ = plazo + 1e-6;
        return false;
    }

  private:
    void Llegar() {
        while (r_ < rafagas_.size() && rafagas_[r_].t <= t_) entrada_ += rafagas_[r_++].bytes;
    }
    std::vector<Rafaga> rafagas_;
    std::size_t r_ = 0;
    std::string entrada_;
    std::size_t i_ = 0;
    double t_;
};

enum class Fin { Si, No, Nak };

Esperado Modelo(const std::vector<Rafaga>& rafagas, double inicio, const std::string& trama,
                int secuenciaTrama, bool huboAntes) {
    Esperado e;
    e.secuencia = secuenciaTrama;
    e.huboRespuesta = huboAntes;
    Linea linea(rafagas, inicio);
    std::string cuerpo;
    // The whole wait ends half an hour after the frame, busy notices or not.
    const double limite = inicio + 1800;
    const auto esperar = [&](double plazo) { return linea.Esperar(std::min(plazo, limite)); };

    const auto etapa1 = [&]() -> Fin {
        double plazo = RedondeoPar(linea.Ahora() + 10);
        int extranos = 0;  // noise stretches this stage ten seconds at most
        for (;;) {
            if (!esperar(plazo)) return Fin::No;
            const unsigned char c = linea.Tomar();
            if (c == kStx) return Fin::Si;
            if (c == kNak) return Fin::Nak;
            if (c == kDc2) {
                plazo += 1;
            } else {
                linea.Descartar();
                if (extranos < 10) {
                    ++extranos;
                    plazo += 1;
                }
            }
        }
    };
    const auto etapa2 = [&]() -> Fin {
        double plazo = RedondeoPar(linea.Ahora() + 10);
        for (;;) {
            if (!esperar(plazo)) return Fin::No;
            while (linea.HayEntrada()) {
                const unsigned char c = linea.Tomar();
                if (c == kEtx) return Fin::Si;
                if (c == kStx) {
                    cuerpo.clear();
                    return Fin::Nak;
                }
                if (c == kDc2) {
                    plazo += 1;
                } else if (c != kNak) {
                    if (cuerpo.size() >= 2050) {  // longer than any frame: not a reply
                        cuerpo.clear();
                        return Fin::Nak;
                    }
                    cuerpo += static_cast<char>(c);
                }
            }
        }
    };
    const auto etapa3 = [&]() -> Fin {
        double plazo = RedondeoPar(linea.Ahora() + 10);
        std::string digitos;
        while (digitos.size() < 4) {
            if (!esperar(plazo)) return Fin::No;
            while (linea.HayEntrada()) {
                const unsigned char c = linea.Tomar();
                if (c == kEtx) return Fin::Nak;
                if (c == kDc2)
                    plazo += 1;
                else if (c != kStx && c != kNak)
                    digitos += static_cast<char>(c);
            }
        }
        if (cuerpo.size() < 3) {
            e.cajas.push_back(cotelor::kMsgStringCorto);
            return Fin::No;
        }
        const std::string cuerpoEnviado = trama.substr(1, trama.size() - 6);
        const auto avanzar = [&] { e.secuencia = e.secuencia == 127 ? 32 : e.secuencia + 1; };
        Fin fin;
        if (digitos != Suma(std::string(1, kStx) + cuerpo + std::string(1, kEtx))) {
            fin = Fin::Nak;
        } else if (cuerpo[0] != trama[1]) {
            fin = Fin::Nak;
        } else if (cuerpo[1] != trama[2]) {
            if (!e.huboRespuesta) avanzar();
            fin = Fin::Nak;
        } else if (cuerpo == cuerpoEnviado) {
            fin = Fin::Nak;  // our own frame came back
        } else {
            avanzar();
            e.huboRespuesta = true;
            fin = Fin::Si;
        }
        if (fin == Fin::Nak) cuerpo.clear();
        return fin;
    };

    // Both status words, as sent between the first three FS, must be four hex
    // digits; a reply whose status cannot be read is refused.
    const auto estadosLegibles = [&] {
        std::string palabras[2];
        int n = 0;
        for (char c : cuerpo) {
            if (c == static_cast<char>(kFs)) {
                if (++n > 2) break;
            } else if (n >= 1) {
                palabras[n - 1] += c;
            }
        }
        for (const std::string& p : palabras) {
            if (p.size() != 4) return false;
            for (char c : p)
                if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };

    Fin fin = etapa1();
    if (fin == Fin::Si) fin = etapa2();
    if (fin == Fin::Si) fin = etapa3();
    if (fin == Fin::Si && !estadosLegibles()) {
        cuerpo.clear();
        fin = Fin::Nak;
    }

    e.ok = fin == Fin::Si;
    e.recibido = cuerpo;
    e.relojFinal = linea.Ahora();
    if (fin == Fin::No) e.cajas.push_back(cotelor::kMsgErrorComunicacion);
    if (fin == Fin::Nak) e.cajas.push_back(cotelor::kMsgErrorProtocolo);
    if (!e.ok) e.cajas.push_back(cotelor::kMsgResumenFallo);
    return e;
}

// Field n (from 1) of a reply body: the text after the n-th FS, up to the next FS;
// when no FS follows, up to the first NUL (the body's end counts as one). Empty
// when there is no n-th FS.
std::string Campo(const std::string& cuerpo, int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        pos = cuerpo.find(static_cast<char>(kFs), pos);
        if (pos == std::string::npos) return {};
        ++pos;
    }
    std::size_t fin = cuerpo.find(static_cast<char>(kFs), pos);
    if (fin == std::string::npos) fin = std::min(cuerpo.find('\0', pos), cuerpo.size());
    return cuerpo.substr(pos, fin - pos);
}

// ------------------------------------------------------------ the harness

// The fake desktop with a ceiling on how often the link may yield or wait, so a
// loop that never ends turns into a crash with a message.
class PlataformaVigilada : public PlataformaFalsa {
  public:
    PlataformaVigilada(PuertoFalso& puerto, double inicio, long techo)
        : PlataformaFalsa(puerto, inicio), techo_(techo) {}
    void DoEvents() override {
        PlataformaFalsa::DoEvents();
        Vigilar();
    }
    void EsperarEntrada(cotelor::PuertoSerie& puerto, cotelor::Segundos limite) override {
        PlataformaFalsa::EsperarEntrada(puerto, limite);
        Vigilar();
    }

  private:
    void Vigilar() {
        if (++llamadas_ > techo_) Falla("the exchange does not end (too many yields and waits)");
    }
    long techo_;
    long llamadas_ = 0;
};

std::string Sellar(std::string bytes) {
    const auto fin = bytes.rfind(static_cast<char>(kEtx));
    if (fin == std::string::npos) return bytes;
    const auto inicio = bytes.rfind(static_cast<char>(kStx), fin);
    if (inicio == std::string::npos) return bytes;
    return bytes + Suma(bytes.substr(inicio, fin - inicio + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    using namespace cotelor;
    Lector in(datos, tamano);

    const std::uint8_t banderas = in.Byte();
    const int comando = (banderas & 1) ? kCmdAuditoriaNumeros : kCmdAuditoriaFechas;
    const bool huboAntes = (banderas & 2) != 0;
    const double inicio = kInicioReloj + (banderas >> 2) / 16.0;
    const std::uint8_t sec = in.Byte();

    const std::size_t ancho = comando == kCmdAuditoriaFechas ? 6 : 4;
    std::string campos[3];
    const std::size_t anchos[3] = {ancho, ancho, 1};
    for (int i = 0; i < 3; ++i) campos[i] = in.Bytes(in.Byte() % (anchos[i] + 1));

    std::vector<Rafaga> rafagas;
    double t = inicio;
    std::size_t bytesLinea = 0;
    std::size_t dc2 = 0;
    while (in.Quedan()) {
        t += in.Byte() / 16.0;
        const std::uint8_t cabecera = in.Byte();
        std::string bytes = in.Bytes(cabecera & 0x7F);
        if (cabecera & 0x80) bytes = Sellar(bytes);
        bytesLinea += bytes.size();
        dc2 += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\x12'));
        rafagas.push_back({t, std::move(bytes)});
    }

    PuertoFalso puerto;
    PlataformaVigilada plataforma(puerto, inicio, 10000 + 20 * static_cast<long>(bytesLinea));
    Formulario formulario(puerto);
    EnlaceFiscal enlace(formulario, plataforma);
    enlace.FijarHuboRespuestaParaPrueba(huboAntes);

    // The sequence number the frame must carry, worked out here from the rules.
    int secuenciaTrama;
    if (sec < 192) {
        enlace.FijarSecuenciaParaPrueba(static_cast<short>(32 + sec % 96));
        secuenciaTrama = enlace.NumeroSecuencia() + 1;
    } else {
        plataforma.aleatorio = (sec - 192) / 64.0;
        secuenciaTrama = 32 + static_cast<int>(std::floor(20 * plataforma.aleatorio)) + 1;
    }
    if (secuenciaTrama > 127) secuenciaTrama = 32;

    enlace.PFLimpiaCampos();
    for (const auto& c : campos) PFAgregaCampo(enlace, c);
    const std::string camposEnviados = enlace.Campos();

    std::string cuerpoTrama = std::string(1, static_cast<char>(secuenciaTrama)) +
                              static_cast<char>(comando) + camposEnviados;
    const std::string sinSuma =
        std::string(1, static_cast<char>(kStx)) + cuerpoTrama + static_cast<char>(kEtx);
    const std::string trama = sinSuma + Suma(sinSuma);

    puerto.alEscribir = [&](const std::string&) {
        for (const auto& r : rafagas) puerto.Programar(r.t, r.bytes);
    };

    short esperados = 2;
    const bool ok = enlace.PFEjecutaComando(comando, esperados);
    const Esperado e = Modelo(rafagas, inicio, trama, secuenciaTrama, huboAntes);

    // FUZZ_INTERCAMBIO_TRAZA=1 tells, per input, how the exchange ended.
    static const bool traza = std::getenv("FUZZ_INTERCAMBIO_TRAZA") != nullptr;
    if (traza)
        std::fprintf(stderr, "resultado %s, secuencia %d, %zu cajas, %.4f s\n",
                     ok ? "verdadero" : "falso", enlace.NumeroSecuencia(), plataforma.cajas.size(),
                     plataforma.reloj - inicio);

    Exigir(puerto.tramas.size() == 1, "exactly one frame goes out");
    Exigir(puerto.tramas[0] == trama, "the frame is not the one the rules build");
    Exigir(ok == e.ok, "result differs from the reference model");
    Exigir(enlace.NumeroSecuencia() >= 32 && enlace.NumeroSecuencia() <= 127,
           "sequence number out of 32..127");
    Exigir(enlace.NumeroSecuencia() == e.secuencia, "sequence number differs from the model");
    Exigir(enlace.HuboRespuesta() == e.huboRespuesta, "reply-accepted flag differs from the model");
    Exigir(enlace.Recibido() == e.recibido, "received text differs from the model");
    Exigir(enlace.Reintentos() == (ok ? 0 : 1),
           "error counter is not 0 on success and 1 on failure");
    Exigir(esperados == 2, "the expected field count reads 2 afterwards");
    Exigir(enlace.Campos() == camposEnviados, "the exchange changed the outgoing fields");

    if (ok) {
        Exigir(enlace.Respuesta()[0] == " 3", "slot 0 after success is not \" 3\"");
        for (int i = 1; i <= 3; ++i)
            Exigir(enlace.Respuesta()[i] == Campo(e.recibido, i),
                   "reply field differs from the model");
    } else {
        Exigir(enlace.Respuesta()[0] == "0", "slot 0 after failure is not \"0\"");
        for (int i = 1; i <= 3; ++i)
            Exigir(enlace.Respuesta()[i].empty(), "slot 1..3 after failure");
    }
    for (int i = 4; i <= 30; ++i) Exigir(enlace.Respuesta()[i].empty(), "slot above 3 was written");

    std::vector<std::string> textos;
    for (const Caja& c : plataforma.cajas) textos.push_back(c.texto);
    Exigir(textos == e.cajas, "message boxes differ from the model");

    // Each stage lasts at most 10.5 s plus one second per DC2; noise before the
    // start adds one second too, but it empties the input, so at most once per
    // burst. The model's exact end time is checked as well.
    const double techo =
        3 * 10.5 + static_cast<double>(dc2) + static_cast<double>(rafagas.size()) + 1e-3;
    Exigir(plataforma.reloj - inicio <= techo, "the exchange outlived its deadlines");
    Exigir(std::fabs(plataforma.reloj - e.relojFinal) < 1e-4, "the exchange ended at another time");

    return 0;
}
