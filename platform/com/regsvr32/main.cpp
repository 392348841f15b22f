// regsvr32 [/u] [/s] library: registers (or with /u unregisters) the classes of an in-process server library.
// /s is silent. Exit codes: 0 done, 1 bad command line, 3 library not loaded, 4 entry point missing, 5 the
// server's registration failed.
#include "../../win/MainGuard.h" // header-only; this tool links no platform library

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <cstdio>

namespace {

void say(bool silent, FILE* stream, const QString& text)
{
    if (!silent) {
        std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
        std::fflush(stream);
    }
}

} // namespace

static int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool unregister = false;
    bool silent = false;
    bool usage = false;
    QString path;
    const QStringList args = app.arguments().mid(1);
    for (const QString& arg : args) {
        const QString option = arg.toLower();
        if (option == QLatin1String("/u") || option == QLatin1String("-u"))
            unregister = true;
        else if (option == QLatin1String("/s") || option == QLatin1String("-s"))
            silent = true;
        // A slash and one letter is an option; anything else is the library (Linux paths start with "/" too).
        else if (path.isEmpty() && !(arg.size() == 2 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'))))
            path = arg;
        else
            usage = true;
    }
    if (usage || path.isEmpty()) {
        say(silent, stderr, QStringLiteral("Usage: regsvr32 [/u] [/s] library"));
        return 1;
    }
    path = QFileInfo(path).absoluteFilePath();

    QLibrary library(path);
    if (!library.load()) {
        say(silent, stderr, QStringLiteral("The module \"%1\" failed to load: %2").arg(path, library.errorString()));
        return 3;
    }
    const char* entry = unregister ? "comUnregisterServer" : "comRegisterServer";
    using EntryFunction = qint32 (*)(const QString&, QString*);
    const auto function = reinterpret_cast<EntryFunction>(library.resolve(entry));
    if (!function) {
        say(silent, stderr,
            QStringLiteral("The module \"%1\" was loaded but the entry point %2 was not found.")
                .arg(path, QString::fromLatin1(entry)));
        return 4;
    }
    QString error;
    const qint32 rc = function(path, &error);
    if (rc != 0) {
        say(silent, stderr,
            QStringLiteral("The call to %1 in \"%2\" failed with error %3: %4")
                .arg(QString::fromLatin1(entry), path)
                .arg(rc)
                .arg(error));
        return 5;
    }
    say(silent, stdout, QStringLiteral("%1 in \"%2\" succeeded.").arg(QString::fromLatin1(entry), path));
    return 0;
}

int main(int argc, char** argv)
{
    return win::guardedMain("regsvr32", [&] { return runMain(argc, argv); });
}
