// Uninstall.exe: one window; the program ends when it closes.
#include "TUninstallForm.h"
#include "win/Display.h"
#include "win/MainGuard.h"

#include <QApplication>

static int runMain(int argc, char** argv)
{
    // Without a display the program returns 1 before any Qt object exists.
    if (!win::requireDisplay(argc > 0 ? argv[0] : "Uninstall.exe"))
        return 1;
    QApplication app(argc, argv);
    TUninstallForm form;
    form.show();
    // The event loop's return value becomes the program's exit code.
    return app.exec();
}

int main(int argc, char** argv)
{
    return win::guardedMain("Uninstall", [&] { return runMain(argc, argv); });
}
