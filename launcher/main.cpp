// Dossaros.exe: the launcher and library manager.
#include "PMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return launcher::Main(launcher::commandLineOf(QCoreApplication::arguments().mid(1)));
}
