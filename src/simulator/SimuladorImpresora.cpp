#include "simulator/SimuladorImpresora.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "simulator/Sistema.h"

namespace cotelor::sim {

namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The protocol's control codes and checksum are written again here on purpose,
// not taken from the link: the simulator is an independent check of it.
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char DC2 = 0x12;
constexpr char NAK = 0x15;
constexpr char FS = 0x1C;

// A frame body longer than this is noise, not a command.
constexpr std::size_t kCuerpoMaximo = 8192;
constexpr milliseconds kIntervaloOcupado{500};
constexpr milliseconds kPausaBasura{60};
constexpr milliseconds kPausaByteAByte{2};
// Lets the half answer reach the client before the line is torn down: a
// hang-up flushes what the slave has not read yet.
constexpr milliseconds kPausaAntesDeDesaparecer{200};
constexpr double kOcupadoAleatorioMaximo = 1.0;
// A GPS receiver's position sentence, the kind of line a device that talks on
// its own sends: no control code of the protocol in it.
constexpr std::string_view kLineaCharlatan =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
constexpr milliseconds kIntervaloCharlatan{200};
// What Inunda writes at a time; the line's own buffer sets the pace.
constexpr std::size_t kBloqueInunda = 4096;

constexpr std::array<std::pair<std::string_view, Escenario>, 16> kNombres{{
    {"normal", Escenario::Normal},
    {"ocupado", Escenario::Ocupado},
    {"nak", Escenario::Nak},
    {"silencio", Escenario::Silencio},
    {"checksum", Escenario::ChecksumErroneo},
    {"secuencia", Escenario::SecuenciaErronea},
    {"comando", Escenario::ComandoErroneo},
    {"corto", Escenario::CuerpoCorto},
    {"basura", Escenario::BasuraPrevia},
    {"byte-a-byte", Escenario::ByteAByte},
    {"eco", Escenario::Eco},
    {"desaparece", Escenario::Desaparece},
    {"aleatorio", Escenario::Aleatorio},
    {"charlatan", Escenario::Charlatan},
    {"inunda", Escenario::Inunda},
    {"ocupado-sin-fin", Escenario::OcupadoSinFin},
}};

constexpr std::array<Escenario, 7> kSorteables{
    Escenario::Normal,          Escenario::Nak,
    Escenario::ChecksumErroneo, Escenario::SecuenciaErronea,
    Escenario::ComandoErroneo,  Escenario::BasuraPrevia,
    Escenario::Ocupado};

// Sum of the bytes from STX to ETX, modulo 65536, as four upper-case hex digits.
std::string SumaDeControl(std::string_view texto, unsigned desvio = 0) {
    unsigned suma = desvio;
    for (const char c : texto) suma += static_cast<unsigned char>(c);
    char digitos[8];
    std::snprintf(digitos, sizeof digitos, "%04X", suma & 0xFFFFu);
    return digitos;
}

std::string ConSuma(std::string cuerpo) {
    return cuerpo + SumaDeControl(cuerpo);
}

char Siguiente(char c, int menor, int mayor) {
    const int valor = static_cast<unsigned char>(c) + 1;
    return static_cast<char>(valor > mayor ? menor : valor);
}

struct Paso {
    milliseconds espera{0};  // after the previous step has finished
    std::string bytes;
    bool desaparecer = false;
};

// Splits the incoming byte stream into frames, whatever the read boundaries.
class AnalizadorTramas {
  public:
    template <typename AlCompletar>
    void Agregar(std::string_view bytes, AlCompletar&& alCompletar) {
        for (const char c : bytes) {
            switch (fase_) {
                case Fase::Fuera:
                    if (c == STX) Empezar();
                    break;
                case Fase::Cuerpo:
                    if (c == STX) {
                        Empezar();
                    } else if (actual_.push_back(c); c == ETX) {
                        fase_ = Fase::Suma;
                    } else if (actual_.size() > kCuerpoMaximo) {
                        fase_ = Fase::Fuera;
                    }
                    break;
                case Fase::Suma:
                    actual_.push_back(c);
                    if (++digitos_ == 4) {
                        fase_ = Fase::Fuera;
                        alCompletar(actual_);
                    }
                    break;
            }
        }
    }
    void Reiniciar() { fase_ = Fase::Fuera; }

  private:
    enum class Fase { Fuera, Cuerpo, Suma };
    void Empezar() {
        actual_.assign(1, STX);
        digitos_ = 0;
        fase_ = Fase::Cuerpo;
    }
    Fase fase_ = Fase::Fuera;
    std::string actual_;
    int digitos_ = 0;
};

bool SumaCorrecta(const std::string& trama) {
    const auto cuerpo = std::string_view(trama).substr(0, trama.size() - 4);
    return trama.substr(trama.size() - 4) == SumaDeControl(cuerpo);
}

std::vector<Paso> Ocupado(double segundos, std::string respuesta) {
    const auto total = milliseconds(std::lround(std::max(segundos, 0.0) * 1000.0));
    std::vector<Paso> pasos;
    milliseconds hecho{0};
    for (milliseconds t{0}; t < total; t += kIntervaloOcupado) {
        pasos.push_back({t - hecho, std::string(1, DC2)});
        hecho = t;
    }
    pasos.push_back({total - hecho, std::move(respuesta)});
    return pasos;
}

// The printer's side of one frame under one scenario.
std::vector<Paso> Responder(const std::string& trama, Escenario escenario,
                            const Opciones& opciones) {
    if (escenario == Escenario::Eco) return {{milliseconds{0}, trama}};
    if (escenario == Escenario::Silencio || escenario == Escenario::Charlatan ||
        escenario == Escenario::Inunda)
        return {};
    // The first notice at once; Rellenar() keeps them coming.
    if (escenario == Escenario::OcupadoSinFin) return {{milliseconds{0}, std::string(1, DC2)}};
    if (!SumaCorrecta(trama)) return {{milliseconds{0}, std::string(1, NAK)}};

    const char secuencia = trama[1];
    const char comando = trama[2];
    const auto cuerpo = [&](char sec, char cmd) {
        return std::string{STX, sec, cmd, FS} + opciones.estadoImpresora + FS +
               opciones.estadoFiscal + ETX;
    };
    const std::string normal = ConSuma(cuerpo(secuencia, comando));

    switch (escenario) {
        case Escenario::Normal:
            return {{milliseconds{0}, normal}};
        case Escenario::Ocupado:
            return Ocupado(opciones.segundosOcupado, normal);
        case Escenario::Nak:
            return {{milliseconds{0}, std::string(1, NAK)}};
        case Escenario::ChecksumErroneo: {
            const auto c = cuerpo(secuencia, comando);
            return {{milliseconds{0}, c + SumaDeControl(c, 1)}};
        }
        case Escenario::SecuenciaErronea:
            return {{milliseconds{0}, ConSuma(cuerpo(Siguiente(secuencia, 32, 127), comando))}};
        case Escenario::ComandoErroneo:
            return {{milliseconds{0}, ConSuma(cuerpo(secuencia, Siguiente(comando, 0, 127)))}};
        case Escenario::CuerpoCorto:
            return {{milliseconds{0}, ConSuma(std::string{STX, secuencia, ETX})}};
        case Escenario::BasuraPrevia:
            return {{milliseconds{0}, std::string("\x00\xFF\r", 3)}, {kPausaBasura, normal}};
        case Escenario::ByteAByte: {
            std::vector<Paso> pasos;
            for (const char c : normal)
                pasos.push_back(
                    {pasos.empty() ? milliseconds{0} : kPausaByteAByte, std::string(1, c)});
            return pasos;
        }
        case Escenario::Desaparece:
            return {{milliseconds{0}, normal.substr(0, normal.size() / 2)},
                    {kPausaAntesDeDesaparecer, {}, true}};
        case Escenario::Eco:
        case Escenario::Silencio:
        case Escenario::Aleatorio:
        case Escenario::Charlatan:
        case Escenario::Inunda:
        case Escenario::OcupadoSinFin:
            break;
    }
    return {};
}

// Points `enlace` at `destino`, replacing any previous link in one step.
bool ApuntarEnlace(const std::string& enlace, const std::string& destino) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temporal = enlace + ".nuevo";
    fs::remove(temporal, error);
    fs::create_symlink(destino, temporal, error);
    if (error) return false;
    fs::rename(temporal, enlace, error);
    if (error) fs::remove(temporal, error);
    return !error;
}

}  // namespace

std::optional<Escenario> EscenarioPorNombre(const std::string& nombre) {
    for (const auto& [texto, escenario] : kNombres)
        if (texto == nombre) return escenario;
    return std::nullopt;
}

std::string NombreDeEscenario(Escenario escenario) {
    for (const auto& [texto, valor] : kNombres)
        if (valor == escenario) return std::string(texto);
    return {};
}

struct SimuladorEnHilo::Estado {
    explicit Estado(Opciones o) : opciones(std::move(o)), generador(opciones.semilla) {
        ultimo = opciones.escenario;
    }

    // Guarded by `cerrojo`.
    mutable std::mutex cerrojo;
    Opciones opciones;
    std::mt19937 generador;
    std::string dispositivo;
    std::string error;
    std::string enlaceActual;

    std::atomic<int> tramas{0};
    std::atomic<Escenario> ultimo;
    std::atomic<bool> parar{false};

    // Owned by the simulator thread once it runs.
    Pty pty;
    Despertador despertador;
    AnalizadorTramas analizador;
    std::deque<Paso> cola;
    std::size_t enviados = 0;  // of the front step's bytes
    Reloj::time_point inicioPaso;
    bool ocupadoSinFin = false;  // OcupadoSinFin: a frame came, the notices go on
    std::thread hilo;

    bool AbrirLinea(Pty& linea);
    void AlRecibir(const std::string& trama);
    void Rellenar();
    int EjecutarCola();
    void Desaparecer();
    void Bucle();
};

// Opens `linea` and makes it the published device (and the link's target).
bool SimuladorEnHilo::Estado::AbrirLinea(Pty& linea) {
    std::string motivo;
    const bool abierta = linea.Abrir(motivo);
    std::lock_guard bloqueo(cerrojo);
    if (!abierta) {
        error = motivo;
        dispositivo.clear();
        return false;
    }
    dispositivo = linea.Ruta();
    if (!opciones.enlace.empty()) {
        if (!ApuntarEnlace(opciones.enlace, dispositivo)) {
            error = "no se pudo crear el enlace " + opciones.enlace;
            return false;
        }
        enlaceActual = opciones.enlace;
    }
    return true;
}

void SimuladorEnHilo::Estado::AlRecibir(const std::string& trama) {
    Opciones actuales;
    Escenario escenario;
    {
        std::lock_guard bloqueo(cerrojo);
        actuales = opciones;
        escenario = opciones.escenario;
        if (escenario == Escenario::Aleatorio) {
            escenario = kSorteables[generador() % kSorteables.size()];
            actuales.segundosOcupado = std::min(actuales.segundosOcupado, kOcupadoAleatorioMaximo);
        }
    }
    ultimo = escenario;
    ++tramas;
    if (escenario == Escenario::OcupadoSinFin) {
        // The notices already coming go on; a second frame does not add more.
        if (ocupadoSinFin) return;
        ocupadoSinFin = true;
    }
    if (cola.empty()) inicioPaso = Reloj::now();
    for (auto& paso : Responder(trama, escenario, actuales)) cola.push_back(std::move(paso));
}

// The scenarios that send without being asked keep one step queued, so the
// line never runs dry: the next position line, the next block, the next DC2.
void SimuladorEnHilo::Estado::Rellenar() {
    if (!cola.empty()) return;
    Escenario escenario;
    {
        std::lock_guard bloqueo(cerrojo);
        escenario = opciones.escenario;
    }
    inicioPaso = Reloj::now();
    switch (escenario) {
        case Escenario::Charlatan:
            cola.push_back({kIntervaloCharlatan, std::string(kLineaCharlatan)});
            break;
        case Escenario::Inunda: {
            std::string bloque(kBloqueInunda, '\0');
            for (std::size_t i = 0; i < bloque.size(); ++i)
                bloque[i] = static_cast<char>('0' + i % 64);  // '0' to 'o': no control code
            cola.push_back({milliseconds{0}, std::move(bloque)});
            break;
        }
        case Escenario::OcupadoSinFin:
            if (ocupadoSinFin) cola.push_back({kIntervaloOcupado, std::string(1, DC2)});
            break;
        default:
            ocupadoSinFin = false;
            break;
    }
}

// Writes the step that is due; returns how long to wait for the next one (-1:
// nothing pending, 0: when the line takes more, at once if it has room).
int SimuladorEnHilo::Estado::EjecutarCola() {
    for (Rellenar(); !cola.empty(); Rellenar()) {
        Paso& paso = cola.front();
        const auto ahora = Reloj::now();
        const auto vence = inicioPaso + paso.espera;
        if (enviados == 0 && vence > ahora) {
            const auto falta = std::chrono::ceil<milliseconds>(vence - ahora);
            return static_cast<int>(std::max<long long>(falta.count(), 1));
        }
        if (paso.desaparecer) {
            Desaparecer();
            continue;
        }
        while (enviados < paso.bytes.size()) {
            const long escritos =
                pty.Escribir(paso.bytes.data() + enviados, paso.bytes.size() - enviados);
            if (escritos < 0) {
                Desaparecer();
                return -1;
            }
            if (escritos == 0) return 0;
            enviados += static_cast<std::size_t>(escritos);
        }
        cola.pop_front();
        enviados = 0;
        inicioPaso = Reloj::now();
        // One step per turn: however fast the line drains (Inunda never runs
        // dry), input and the stop request are looked at between steps.
        return 0;
    }
    return -1;
}

// The printer goes away (the master closes) and comes back on a new device.
// The new device is published before the old one closes, so a client that
// sees the hang-up already finds the printer at its new place.
void SimuladorEnHilo::Estado::Desaparecer() {
    {
        std::lock_guard bloqueo(cerrojo);
        if (opciones.escenario == Escenario::Desaparece) opciones.escenario = Escenario::Normal;
    }
    Pty nueva;
    AbrirLinea(nueva);
    pty.Intercambiar(nueva);
    nueva.Cerrar();
    cola.clear();
    enviados = 0;
    analizador.Reiniciar();
}

void SimuladorEnHilo::Estado::Bucle() {
    char bufer[4096];
    while (!parar) {
        const int espera = EjecutarCola();
        const auto listo = Esperar(pty, espera == 0, despertador, espera == 0 ? -1 : espera);
        if (listo.despertado) despertador.Vaciar();
        if (!listo.leer) continue;
        for (;;) {
            const long leidos = pty.Leer(bufer, sizeof bufer);
            if (leidos == 0) break;
            if (leidos < 0) {
                Desaparecer();
                break;
            }
            analizador.Agregar(std::string_view(bufer, static_cast<std::size_t>(leidos)),
                               [this](const std::string& trama) { AlRecibir(trama); });
        }
    }
}

SimuladorEnHilo::SimuladorEnHilo(Opciones opciones)
    : estado_(std::make_unique<Estado>(std::move(opciones))) {}

SimuladorEnHilo::~SimuladorEnHilo() {
    if (estado_->hilo.joinable()) {
        estado_->parar = true;
        estado_->despertador.Despertar();
        estado_->hilo.join();
    }
    estado_->pty.Cerrar();
    std::lock_guard bloqueo(estado_->cerrojo);
    if (!estado_->enlaceActual.empty()) {
        std::error_code error;
        std::filesystem::remove(estado_->enlaceActual, error);
    }
}

std::string SimuladorEnHilo::Iniciar() {
    if (estado_->hilo.joinable()) return Dispositivo();
    if (!estado_->despertador.Valido()) {
        std::lock_guard bloqueo(estado_->cerrojo);
        estado_->error = "no se pudo preparar el hilo del simulador";
        return {};
    }
    if (!estado_->AbrirLinea(estado_->pty)) {
        estado_->pty.Cerrar();
        return {};
    }
    estado_->hilo = std::thread([estado = estado_.get()] { estado->Bucle(); });
    return Dispositivo();
}

std::string SimuladorEnHilo::Dispositivo() const {
    std::lock_guard bloqueo(estado_->cerrojo);
    return estado_->dispositivo;
}

std::string SimuladorEnHilo::Error() const {
    std::lock_guard bloqueo(estado_->cerrojo);
    return estado_->error;
}

int SimuladorEnHilo::Tramas() const {
    return estado_->tramas;
}

Escenario SimuladorEnHilo::UltimoEscenario() const {
    return estado_->ultimo;
}

void SimuladorEnHilo::CambiarOpciones(Opciones opciones) {
    std::lock_guard bloqueo(estado_->cerrojo);
    estado_->generador.seed(opciones.semilla);
    estado_->opciones = std::move(opciones);
}

}  // namespace cotelor::sim
