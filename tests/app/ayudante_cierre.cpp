// Opens the window on the given device, starts a request by numbers and
// closes the window while the request waits for the printer.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "FrmCotelor.h"
#include "PuertoQt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 64;
    cotelor::ComponentesVentana componentes;
    componentes.puerto = std::make_unique<cotelor::PuertoQt>(argv[1]);
    cotelor::FrmCotelor ventana(std::move(componentes));
    ventana.show();
    ventana.findChild<QLineEdit*>(QStringLiteral("TxtFields_2"))->setText(QStringLiteral("1"));
    ventana.findChild<QLineEdit*>(QStringLiteral("TxtFields_3"))->setText(QStringLiteral("2"));
    QTimer::singleShot(0, &ventana, [&] {
        ventana.findChild<QPushButton*>(QStringLiteral("CmdNumero"))->click();
    });
    QTimer::singleShot(300, &ventana, [&] {
        std::puts(ventana.Ocupada() ? "cerrando" : "no estaba ocupada");
        std::fflush(stdout);
        ventana.close();
    });
    QApplication::exec();
    return 3;  // the window ends the process itself
}
