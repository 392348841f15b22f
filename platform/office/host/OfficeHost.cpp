// The simulated Office host program: one application per process (word, excel or powerpoint), its version by
// option, with a real main window or headless (--headless: nothing shown, for tests). It loads the add-ins
// registered for the application and offers its Application as the running object of its class, so that the
// launcher and the add-ins of other hosts reach it. --register registers this program as the local server of
// the three classes and ends. Started for automation (--Embedding), it ends when its last client lets go of it
// while it is not shown. $DOSSARA_OFFICE_SAVE_FAULT (tests) makes every save to a path containing that text fail.
// Beside its Application it offers a driver (office/HostDriver.h) that tests in other processes use to press its
// ribbon buttons, look at its task panes and answer its message boxes and forms.
#include "com/Creation.h"
#include "com/Running.h"
#include "office/AddInHost.h"
#include "office/ExcelApplication.h"
#include "office/HostDriver.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/Display.h"
#include "win/MainGuard.h"
#include "win/SafeFile.h"
#include "win/Swallowed.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QTextStream>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcHost, "dossara.office.host", QtInfoMsg)

struct Kind
{
    const char* name;
    const char* className;
};
const Kind kKinds[] = {
    {"word", "Word.Application"}, {"excel", "Excel.Application"}, {"powerpoint", "PowerPoint.Application"}};

} // namespace

static int runMain(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!win::requireDisplay(argc > 0 ? argv[0] : "OfficeHost"))
        return 1;
    QApplication qapp(argc, argv);
    // Tests make this host's saves fail: every file written whose path contains the text.
    const QString saveFault = qEnvironmentVariable("DOSSARA_OFFICE_SAVE_FAULT");
    if (!saveFault.isEmpty())
        win::SafeFile::setFaultHook(
            [saveFault](const QString& path, qint64, qint64) { return !path.contains(saveFault); });
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("application"), QStringLiteral("word, excel or powerpoint"));
    parser.addOption({QStringLiteral("version"), QStringLiteral("Version text (11.0, 12.0, 14.0, 16.0)."),
                      QStringLiteral("text"), QStringLiteral("16.0")});
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Show no window.")});
    parser.addOption({QStringLiteral("register"), QStringLiteral("Register as the local server and end.")});
    parser.addOption({QStringLiteral("Embedding"), QStringLiteral("Started for automation: stay hidden.")});
    parser.process(qapp);
    QTextStream err(stderr);

    if (parser.isSet(QStringLiteral("register"))) {
        for (const Kind& k : kKinds)
            // PowerPoint runs once per session: creating it while it runs gives the running one.
            com::registerLocalServer(QString::fromLatin1(k.className), QCoreApplication::applicationFilePath(),
                                     {QString::fromLatin1(k.name), QStringLiteral("--Embedding")},
                                     qstrcmp(k.name, "powerpoint") == 0);
        return 0;
    }
    const QString which = parser.positionalArguments().value(0).toLower();
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        if (which == QLatin1String(k.name))
            kind = &k;
    }
    if (!kind) {
        err << "OfficeHost: name the application: word, excel or powerpoint\n";
        return 2;
    }
    const QString version = parser.value(QStringLiteral("version"));
    std::unique_ptr<office::OfficeApplication> app;
    if (which == QLatin1String("word"))
        app = std::make_unique<office::WordApplication>(version);
    else if (which == QLatin1String("excel"))
        app = std::make_unique<office::ExcelApplication>(version);
    else
        app = std::make_unique<office::PowerPointApplication>(version);
    QObject::connect(app.get(), &office::OfficeApplication::quitted, &qapp, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // Started by a person, Office shows itself; started for automation it stays hidden until asked.
    const bool automation = parser.isSet(QStringLiteral("Embedding")) || parser.isSet(QStringLiteral("headless"));
    auto* addIns = new office::AddInHost(app.get());
    addIns->connectAll();
    for (const QString& failure : addIns->failures)
        err << "OfficeHost: add-in " << failure << "\n";
    if (!automation)
        app->setVisible(true);
    com::RunningObject running(QString::fromLatin1(kind->className), com::Object::unowned(app.get()));
    if (parser.isSet(QStringLiteral("Embedding"))) {
        // As Office does: a host that only automation uses ends once its last client has let go (or has ended
        // without letting go); one that is shown belongs to the person who sees it.
        com::onUnreferenced(app.get(), [&app] {
            try {
                if (!app->isVisible() && !app->hasQuit())
                    app->Quit();
            } catch (...) {
                win::logSwallowed(lcHost(), "OfficeHost", "a host that cannot quit stays until it is ended");
            }
        });
    }
    // What a person would do in this host, for tests and probes in other processes.
    office::HostDriver driver(app.get(), addIns);
    com::RunningObject drivable(office::HostDriver::className(QString::fromLatin1(kind->className)),
                                com::Object::unowned(&driver));
    const int rc = qapp.exec();
    drivable.revoke();
    running.revoke();
    if (!app->hasQuit())
        app->Quit();
    return rc;
}

int main(int argc, char** argv)
{
    return win::guardedMain("OfficeHost", [&] { return runMain(argc, argv); });
}
