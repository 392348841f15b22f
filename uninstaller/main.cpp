// Uninstall.exe: one window; the program ends when it closes.
#include "TUninstallForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TUninstallForm form;
    form.show();
    return app.exec();
}
