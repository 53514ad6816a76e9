#pragma once

// Network ends for the tests, all on 127.0.0.1: a printer of our own behind a
// TCP port, a listener that never completes a connection, and the real ser2net
// in front of a simulated printer's pseudo-terminal.

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <string>

namespace cotelor::prueba {

// A printer behind a TCP port, served from this thread's event loop (the
// link's waits run it). Each complete frame is answered as `modo` says.
class PeerTcp : public QObject {
  public:
    enum class Modo {
        Responde,         // the answer, status words 0600 0600
        Silencio,         // nothing at all
        CuelgaAMitad,     // half the answer, then the connection is closed
        RespondeYCuelga,  // the whole answer, and the connection closed at once
        // Peers that never answer, from the first frame on:
        Inunda,        // printable bytes as fast as the connection takes them, for ever
        GoteaDc2,      // DC2 every half second, for ever
        CallaYCierra,  // nothing for kSilencioAntesDeCerrar, then the connection closed
        // The connection closed as soon as it is made, before any frame.
        CierraAlAceptar
    };
    static constexpr int kSilencioAntesDeCerrar = 300;  // milliseconds
    explicit PeerTcp(Modo modo);
    quint16 Puerto() const { return servidor_.serverPort(); }
    std::string Direccion() const;  // "tcp://127.0.0.1:PORT"
    int Conexiones() const { return conexiones_; }
    int Tramas() const { return tramas_; }
    void CambiarModo(Modo modo) { modo_ = modo; }

  private:
    void Atender(QTcpSocket* cliente);
    void Inundar(QTcpSocket* cliente);
    Modo modo_;
    QTcpServer servidor_;
    int conexiones_ = 0;
    int tramas_ = 0;
};

// A listening socket whose queue of connections is full: a further connection
// is never completed, as with a server that does not answer.
class EscuchaLlena {
  public:
    EscuchaLlena();
    ~EscuchaLlena();
    EscuchaLlena(const EscuchaLlena&) = delete;
    EscuchaLlena& operator=(const EscuchaLlena&) = delete;
    bool Valida() const { return relleno_ >= 0; }
    std::string Direccion() const;

  private:
    int escucha_ = -1;
    int relleno_ = -1;
    quint16 puerto_ = 0;
};

// ser2net on 127.0.0.1 in raw TCP mode in front of `dispositivo`. Started by
// Iniciar(), which waits (a bounded number of tries) until it accepts
// connections; stopped when the object goes. With `conCandado` it takes the
// device by a lock file while it serves a client, as installed; without, it
// leaves none.
class Ser2net {
  public:
    explicit Ser2net(std::string dispositivo, bool conCandado = false);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // The program, or empty when it is not installed.
    static QString Programa();
    // True once it listens; else Error() says why.
    bool Iniciar();
    std::string Direccion() const;
    quint16 Puerto() const { return puerto_; }
    std::string Error() const { return error_; }

  private:
    std::string dispositivo_;
    bool conCandado_;
    QTemporaryDir carpeta_;
    QProcess proceso_;
    quint16 puerto_ = 0;
    std::string error_;
};

}  // namespace cotelor::prueba
