// Dossaros.exe: the launcher and library manager.
#include "PMain.h"
#include "win/Display.h"
#include "win/MainGuard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return win::guardedMain("Dossaros", [&] {
        // Without a display it exits with 1 before any QApplication exists; with argc 0, a fixed
        // program name stands in.
        if (!win::requireDisplay(argc > 0 ? argv[0] : "Dossaros.exe"))
            return 1;
        QApplication app(argc, argv);
        return launcher::Main(launcher::commandLineOf(QCoreApplication::arguments().mid(1)));
    });
}
