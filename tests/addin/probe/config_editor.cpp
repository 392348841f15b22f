// config_editor <program folder> <step>...
// Changes the configuration found through the program folder and the user's data folder as the launcher's
// library manager does, then saves it once, from a process of its own. Steps:
//   add:<name>=<root folder>[=<lock password>]   a local library at the end (encrypted when a password is given)
//   current:<name>                              that library becomes the current one
//   remove:<name>                               that library leaves the list (the launcher's Delete)
//   password:<name>=<lock password>             the library's lock password becomes that
//   root:<name>=<root folder>                   the library's documents are elsewhere (the launcher's Modify)
// Exit code 0 when the save succeeded, 3 on a step it does not know.
#include "TConfigBO.h"

#include "win/MainGuard.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

qsizetype find(const TConfigVO& vo, const QString& name)
{
    for (qsizetype i = 0; i < vo.libList().size(); ++i)
        if (vo.libList()[i]->name() == name)
            return i;
    return -1;
}

bool apply(TConfigVO& vo, const QString& step)
{
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const QStringList parts = step.section(QLatin1Char(':'), 1).split(QLatin1Char('='));
    const qsizetype at = find(vo, parts[0]);
    if (verb == QLatin1String("add") && parts.size() >= 2) {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->setName(parts[0]);
        lib->setRootFolder(parts[1]);
        lib->setIsEncrypted(parts.size() > 2);
        lib->setOpenPassword(parts.value(2));
        vo.libList().append(lib);
        return true;
    }
    if (at < 0)
        return false;
    if (verb == QLatin1String("current")) {
        vo.setLibIndex(static_cast<qint16>(at + 1));
        return true;
    }
    if (verb == QLatin1String("remove")) {
        // As the launcher's Delete: the current library stays the same one, or none is current.
        vo.libList().removeAt(at);
        if (at + 1 < vo.libIndex())
            vo.setLibIndex(static_cast<qint16>(vo.libIndex() - 1));
        else if (at + 1 == vo.libIndex())
            vo.setLibIndex(0);
        return true;
    }
    if (verb == QLatin1String("password") && parts.size() == 2) {
        vo.libList()[at]->setOpenPassword(parts[1]);
        return true;
    }
    if (verb == QLatin1String("root") && parts.size() == 2) {
        vo.libList()[at]->setRootFolder(parts[1]);
        return true;
    }
    return false;
}

int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: config_editor <program folder> <step>...\n");
        return 3;
    }
    const QString programFolder = args[1];
    TConfigBO config(TConfigHostFolders{[programFolder] { return programFolder; }, {}});
    const auto vo = config.getConfigVO()->clone();
    for (const QString& step : args.mid(2)) {
        if (!apply(*vo, step)) {
            std::fprintf(stderr, "config_editor: cannot apply %s\n", qPrintable(step));
            return 3;
        }
    }
    config.saveConfigVO(vo);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return win::guardedMain("config_editor", [&] { return runMain(argc, argv); });
}
