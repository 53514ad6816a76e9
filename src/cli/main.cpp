// cotelor-cli: asks the fiscal printer for its audit report of Z closures from
// the command line, through the same link and commands as the window.

#include <QCoreApplication>

#include "cli/Principal.h"

int main(int argc, char** argv) {
    // The link waits in nested event loops of this application.
    QCoreApplication app(argc, argv);
    return cotelor::Principal(std::vector<std::string>(argv + 1, argv + argc));
}
