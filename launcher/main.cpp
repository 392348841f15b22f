// Dossaros.exe: the launcher and library manager.
#include "PMain.h"
#include "win/MainGuard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return win::guardedMain("Dossaros", [&] {
        QApplication app(argc, argv);
        return launcher::Main(launcher::commandLineOf(QCoreApplication::arguments().mid(1)));
    });
}
