// config_saver <program folder> <name prefix> <count>
// Adds count libraries named <prefix>1, <prefix>2, ... to the configuration found through the program folder and
// the user's data folder, each saved at once and made current, as the launcher's Add does. Exit code 0 when every
// save succeeded.
#include "TConfigBO.h"

#include "win/MainGuard.h"

#include <QCoreApplication>
#include <cstdio>

static int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: config_saver <program folder> <name prefix> <count>\n");
        return 3;
    }
    const QString programFolder = args[1];
    TConfigBO config(TConfigHostFolders{[programFolder] { return programFolder; }, {}});
    for (int i = 1; i <= args[3].toInt(); ++i) {
        const auto vo = config.getConfigVO();
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(args[2] + QString::number(i));
        lib->setRootFolder(QStringLiteral("/tmp/") + lib->name());
        vo->libList().append(lib);
        vo->setLibIndex(static_cast<qint16>(vo->libList().size()));
        config.saveConfigVO(vo);
    }
    return 0;
}

int main(int argc, char** argv)
{
    return win::guardedMain("config_saver", [&] { return runMain(argc, argv); });
}
