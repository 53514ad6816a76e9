/*
 * A scriptable printer on a local TCP port, plus a ser2net process to front a device. The server
 * counts each connection and wires its readyRead to Atender. Atender splits the stream into
 * complete frames, answers each with CuerpoRespuesta's default status, and then acts as `modo_`
 * says. A partial frame is kept between reads in the socket's "recibido" property. Ser2net writes
 * a config into its own temporary folder, starts the program and polls its port until it connects;
 * the destructor stops the process.
 */
#include "support/PeerTcp.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "fiscal/shared/pfConstantes.h"
#include "support/Falsos.h"

namespace cotelor::prueba {

PeerTcp::PeerTcp(Modo modo) : modo_(modo) {
    // Port 0 lets the system pick; Puerto() reads it back.
    servidor_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several connections, so all pending ones are drained.
        while (QTcpSocket* cliente = servidor_.nextPendingConnection()) {
            ++conexiones_;
            QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            if (modo_ == Modo::CierraAlAceptar) {
                // Closed before readyRead is connected, so no frame is ever counted for it.
                cliente->disconnectFromHost();
                continue;
            }
            QObject::connect(cliente, &QTcpSocket::readyRead, this,
                             [this, cliente] { Atender(cliente); });
        }
    });
}

std::string PeerTcp::Direccion() const {
    return "tcp://127.0.0.1:" + std::to_string(Puerto());
}

void PeerTcp::Atender(QTcpSocket* cliente) {
    QByteArray recibido = cliente->property("recibido").toByteArray() + cliente->readAll();
    // A frame is complete only with ETX plus four checksum digits: with ETX at index 11, 16 bytes
    // are needed.
    for (qsizetype etx; (etx = recibido.indexOf(ETX)) >= 0 && recibido.size() >= etx + 5;) {
        const std::string trama = recibido.left(etx + 5).toStdString();
        recibido.remove(0, etx + 5);
        ++tramas_;
        // Bytes before STX are dropped from the frame that is answered.
        const std::string respuesta = Trama(CuerpoRespuesta(trama.substr(trama.find(STX))));
        switch (modo_) {
            case Modo::Responde:
                cliente->write(respuesta.data(), static_cast<qint64>(respuesta.size()));
                break;
            case Modo::Silencio:
                break;
            case Modo::CuelgaAMitad:
            case Modo::RespondeYCuelga: {
                const std::size_t n =
                    modo_ == Modo::CuelgaAMitad ? respuesta.size() / 2 : respuesta.size();
                cliente->write(respuesta.data(), static_cast<qint64>(n));
                cliente->flush();
                cliente->disconnectFromHost();
                // Returns without saving the rest of the buffer, since the connection is closing.
                return;
            }
            case Modo::Inunda:
                // The property makes the flood start once per connection; later frames add
                // nothing.
                if (!cliente->property("inunda").toBool()) {
                    cliente->setProperty("inunda", true);
                    // Each write completion refills the socket, so the flood lasts as long as the
                    // other end reads.
                    QObject::connect(cliente, &QTcpSocket::bytesWritten, cliente,
                                     [this, cliente] { Inundar(cliente); });
                    Inundar(cliente);
                }
                break;
            case Modo::GoteaDc2:
                if (!cliente->property("gotea").toBool()) {
                    cliente->setProperty("gotea", true);
                    // The timer is parented to the socket and ends with it.
                    auto* reloj = new QTimer(cliente);
                    QObject::connect(reloj, &QTimer::timeout, cliente,
                                     [cliente] { cliente->write(&DC2, 1); });
                    reloj->start(500);
                    cliente->write(&DC2, 1);
                }
                break;
            case Modo::CallaYCierra:
                // The socket is the context, so the close is dropped if the socket is deleted
                // first.
                QTimer::singleShot(kSilencioAntesDeCerrar, cliente,
                                   [cliente] { cliente->disconnectFromHost(); });
                break;
            case Modo::CierraAlAceptar:
                break;
        }
    }
    // Any partial frame left waits here for the next read.
    cliente->setProperty("recibido", recibido);
}

// Keeps at most 64 KiB waiting in our own socket: the rest is held back by the
// connection itself, so the flood costs this process nothing while it lasts.
void PeerTcp::Inundar(QTcpSocket* cliente) {
    static const QByteArray bloque = [] {
        QByteArray b(4096, '\0');
        // A repeating run of 64 characters starting at '0', all printable.
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = static_cast<char>('0' + i % 64);
        return b;
    }();
    while (cliente->state() == QAbstractSocket::ConnectedState &&
           cliente->bytesToWrite() < 64 * 1024)
        cliente->write(bloque);
}

Ser2net::Ser2net(std::string dispositivo, bool conCandado)
    : dispositivo_(std::move(dispositivo)), conCandado_(conCandado) {}

Ser2net::~Ser2net() {
    if (proceso_.state() == QProcess::NotRunning) return;
    proceso_.terminate();
    // Asks politely first, then kills after three seconds.
    if (!proceso_.waitForFinished(3000)) {
        proceso_.kill();
        proceso_.waitForFinished(3000);
    }
}

QString Ser2net::Programa() {
    // Falls back to the sbin folders, which an ordinary user's PATH may lack.
    QString programa = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (programa.isEmpty())
        programa = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return programa;
}

bool Ser2net::Iniciar() {
    const QString programa = Programa();
    if (programa.isEmpty()) {
        error_ = "ser2net no está instalado (scripts/dependencias.sh lo instala)";
        return false;
    }
    // A free port, taken from the system and let go for ser2net to take.
    {
        // The probe server closes at the end of this scope, freeing the port for ser2net.
        QTcpServer libre;
        if (!libre.listen(QHostAddress::LocalHost, 0)) {
            error_ = "no hay puerto TCP libre";
            return false;
        }
        puerto_ = libre.serverPort();
    }
    // Raw TCP in front of the simulated printer's line. A new connection takes
    // the line from the one before, as each request of ours reconnects.
    const QString configuracion = carpeta_.filePath(QStringLiteral("ser2net.yaml"));
    QFile archivo(configuracion);
    if (!archivo.open(QIODevice::WriteOnly)) {
        error_ = "no se pudo escribir la configuración de ser2net";
        return false;
    }
    // Serial at 9600 baud, no parity, 8 data bits, 1 stop bit.
    archivo.write(QStringLiteral("connection: &impresora\n"
                                 "  accepter: tcp,127.0.0.1,%1\n"
                                 "  connector: serialdev,%2,9600n81,local\n"
                                 "  options:\n"
                                 "    kickolduser: true\n")
                      .arg(puerto_)
                      .arg(QString::fromStdString(dispositivo_))
                      .toUtf8());
    archivo.close();
    // Merged so that readAll below includes ser2net's own error messages.
    proceso_.setProcessChannelMode(QProcess::MergedChannels);
    // -n: stays in the foreground; -u: leaves no lock file; -P: its pid file
    // here instead of the system's.
    QStringList argumentos{QStringLiteral("-n"), QStringLiteral("-P"),
                           carpeta_.filePath(QStringLiteral("ser2net.pid")), QStringLiteral("-c"),
                           configuracion};
    if (!conCandado_) argumentos << QStringLiteral("-u");
    proceso_.start(programa, argumentos);
    if (!proceso_.waitForStarted(5000)) {
        error_ = "ser2net no arrancó: " + proceso_.errorString().toStdString();
        return false;
    }
    // At most 50 tries, each up to 100 ms to connect plus a 100 ms pause.
    for (int intento = 0; intento < 50; ++intento) {
        QTcpSocket prueba;
        prueba.connectToHost(QHostAddress::LocalHost, puerto_);
        if (prueba.waitForConnected(100)) {
            // The probe is dropped at once; it was only to see that ser2net listens.
            prueba.abort();
            return true;
        }
        // Stops early when ser2net has exited, e.g. on a config it rejects.
        if (proceso_.state() == QProcess::NotRunning) break;
        QThread::msleep(100);
    }
    error_ = "ser2net no acepta conexiones en 127.0.0.1:" + std::to_string(puerto_) + ": " +
             proceso_.readAll().toStdString();
    return false;
}

// The port is 0 until Iniciar has picked one.
std::string Ser2net::Direccion() const {
    return "tcp://127.0.0.1:" + std::to_string(puerto_);
}

}  // namespace cotelor::prueba
