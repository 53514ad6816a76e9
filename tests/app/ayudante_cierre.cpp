// Opens the window on the given device, starts a request by numbers and
// closes the window while the request waits for the printer; with "senal"
// after the device it waits instead to be told to end by a signal, handled as
// the program does.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/FrmCotelor.h"
#include "platform/desktop/FinOrdenado.h"
#include "platform/serial/PuertoQt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 64;
    const bool porSenal = argc == 3 && std::strcmp(argv[2], "senal") == 0;
    cotelor::ComponentesVentana componentes;
    componentes.puerto = std::make_unique<cotelor::PuertoQt>(argv[1]);
    cotelor::FrmCotelor ventana(std::move(componentes));
    const cotelor::FinOrdenado fin([&ventana] { ventana.LiberarPuerto(); });
    ventana.show();
    ventana.findChild<QLineEdit*>(QStringLiteral("TxtFields_2"))->setText(QStringLiteral("1"));
    ventana.findChild<QLineEdit*>(QStringLiteral("TxtFields_3"))->setText(QStringLiteral("2"));
    QTimer::singleShot(0, &ventana, [&] {
        ventana.findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
    });
    QTimer::singleShot(300, &ventana, [&] {
        std::puts(!ventana.Ocupada() ? "no estaba ocupada" : porSenal ? "esperando" : "cerrando");
        std::fflush(stdout);
        if (!porSenal) ventana.close();
    });
    QApplication::exec();
    return 3;  // the window ends the process itself
}
