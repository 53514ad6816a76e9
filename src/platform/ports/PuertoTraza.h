#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/interfaces/PuertoSerie.h"

namespace cotelor {

// Hex dump of bytes with the protocol's control characters named (02 STX, 1C FS).
std::string VolcadoHex(const std::string& bytes);

// A port that writes to a stream every frame sent and every byte received,
// around the real port. Received bytes are gathered and written as one line
// when the input goes quiet (the link is about to wait) or something is sent.
// It also says what became of the line settings (taken by the line, tried at
// the open, or the server's) and when the line was hung up.
class PuertoTraza final : public PuertoSerie {
  public:
    PuertoTraza(PuertoSerie& interior, std::FILE* salida);
    ~PuertoTraza() override;
    PuertoTraza(const PuertoTraza&) = delete;
    PuertoTraza& operator=(const PuertoTraza&) = delete;

    bool Settings(const std::string& texto) override;
    bool PortOpen() const override { return interior_.PortOpen(); }
    ResultadoApertura SetPortOpen(bool abrir) override;
    int InBufferCount() override;
    std::string Input() override;
    bool Output(const std::string& datos) override;
    void EsperarEntrada(Segundos limite) override;
    bool Colgado() const override { return interior_.Colgado(); }
    bool LineaPropia() const override { return interior_.LineaPropia(); }
    std::optional<Parametros> AjustesEnVigor() const override { return interior_.AjustesEnVigor(); }

    // A note of the caller's own among the traced lines.
    void Anotar(const std::string& texto) { Linea(texto); }

  private:
    void Linea(const std::string& texto);
    void VolcarRecibido();
    void DecirAjustesAlAbrir();
    void NotarCorte(int quedan);

    PuertoSerie& interior_;
    std::FILE* salida_;
    std::string recibido_;
    std::size_t omitidos_ = 0;  // received past kMaxVolcado since the last dump
    static constexpr std::size_t kMaxVolcado = 4096;
    // The settings text given while the line was closed: only the open tells
    // whether the line takes it.
    std::optional<std::string> aProbar_;
    bool corteDicho_ = false;
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
};

}  // namespace cotelor
