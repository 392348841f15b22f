/*
 * Tests in-process servers. A test library is registered through a REGSVR32 program, created by
 * class name, called, and unregistered, and the entries it writes are read back through the win
 * registry calls. Another test checks that many registering programs running at once lose none of
 * each other's entries, or those of the setup program. Further tests cover how REGSVR32 reports
 * bad arguments and libraries, and how creation fails for missing or mismatched servers and for
 * class factories that have gone away. Paths come from IsolatedTest's work() and registryRoot().
 */
#include "TestEnv.h"
#include "com/Creation.h"
#include "win/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using com::Object;

namespace {

// Class name the test server registers; one creation below spells it in lower case and still finds
// it.
const QString kCounter = QStringLiteral("DossaraTest.Counter");

struct ProgramRun
{
    int exitCode;
    QString output;
};

// Waits with no time limit and joins standard output and error, so a test can check that silent
// mode prints nothing and read what an unregister reports.
ProgramRun regsvr32(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(REGSVR32), args);
    p.waitForFinished(-1);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Reads the Path value the server writes under its key in the current user's store. The result is
// empty when the key cannot be opened or the value is absent, which is the expected state after
// unregistration.
QString extraEntry()
{
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, QStringLiteral("Software\\DossaraTest\\Server"), win::KEY_READ,
                          &key) != win::ERROR_SUCCESS)
        return {};
    QVariant data;
    win::RegQueryValueEx(key, QStringLiteral("Path"), nullptr, &data, nullptr);
    win::RegCloseKey(key);
    return data.toString();
}

// Returns the com::Error that creation throws, or one numbered 0 when creation succeeds, so tests
// can check number and description directly; other exception types pass through.
com::Error creationError(const QString& progId)
{
    try {
        com::createObject(progId);
    } catch (const com::Error& e) {
        return e;
    }
    return com::Error(0, {});
}

// Every value below a key of the store, as "key path:value name" -> its text, read through the registry calls.
void collect(win::HKEY key, const QString& path, QMap<QString, QString>& out)
{
    QString name;
    // Values are enumerated by index until the call stops succeeding. Names are lowered so that
    // keys differing only in case map to one entry.
    for (quint32 i = 0; win::RegEnumValue(key, i, &name) == win::ERROR_SUCCESS; ++i) {
        QVariant data;
        win::RegQueryValueEx(key, name, nullptr, &data, nullptr);
        out.insert(path + QLatin1Char(':') + name.toLower(), data.toString());
    }
    // Child names are gathered in one loop; a second loop then opens each child, records it, and
    // walks it.
    QStringList children;
    for (quint32 i = 0; win::RegEnumKeyEx(key, i, &name) == win::ERROR_SUCCESS; ++i)
        children << name;
    for (const QString& child : children) {
        win::HKEY sub = 0;
        if (win::RegOpenKeyEx(key, child, win::KEY_READ, &sub) != win::ERROR_SUCCESS)
            continue;
        // The key itself is recorded with empty text, so a lost empty key also shows up as
        // missing.
        out.insert(path + QLatin1Char('\\') + child.toLower(), QString());
        collect(sub, path + QLatin1Char('\\') + child.toLower(), out);
        win::RegCloseKey(sub);
    }
}

// The prefixes HKCR, HKCU and HKLM keep entries from the three roots apart in one map.
QMap<QString, QString> wholeStore()
{
    QMap<QString, QString> out;
    collect(win::HKEY_CLASSES_ROOT, QStringLiteral("HKCR"), out);
    collect(win::HKEY_CURRENT_USER, QStringLiteral("HKCU"), out);
    collect(win::HKEY_LOCAL_MACHINE, QStringLiteral("HKLM"), out);
    return out;
}

} // namespace

class InprocServerTest : public testsupport::IsolatedTest
{
};

// Registering programs started at once each read, change and write the same store: none loses another's entries.
TEST_F(InprocServerTest, ProgramsRegisteringAtOnceKeepEveryRegistration)
{
    // Ten copies of the test server, each registering under its own file base name, which the
    // checks below rely on.
    QStringList copies;
    for (int i = 1; i <= 10; ++i) {
        copies << work() + QStringLiteral("Copy%1.dll").arg(i);
        ASSERT_TRUE(QFile::copy(QStringLiteral(COM_TEST_SERVER), copies.last()));
    }
    const QString bin = QStringLiteral(DOSSARA_BIN_DIR);
    const auto start = [](const QString& program, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, args);
        return p;
    };
    const auto finish = [](std::vector<std::unique_ptr<QProcess>>& programs) {
        for (auto& p : programs) {
            // Each program gets up to 180 seconds, and a non-zero exit prints its merged output.
            ASSERT_TRUE(p->waitForFinished(180000));
            ASSERT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        }
    };
    // A copy counts as registered only when both of these hold. First, the class named by the
    // prefix plus its base name (Copy3 for Copy3.dll) must resolve to its path. Second, the server
    // key must hold a value of that name with the same path.
    const auto registered = [](const QString& copy) {
        const QString name = QFileInfo(copy).completeBaseName();
        win::HKEY key = 0;
        QVariant value;
        if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, QStringLiteral("Software\\DossaraTest\\Server"), win::KEY_READ,
                              &key) == win::ERROR_SUCCESS) {
            win::RegQueryValueEx(key, name, nullptr, &value, nullptr);
            win::RegCloseKey(key);
        }
        return com::inprocServerPath(QStringLiteral("DossaraTest.") + name) == copy && value.toString() == copy;
    };

    // What the install step registers by itself.
    std::vector<std::unique_ptr<QProcess>> alone;
    // The setup program run alone gives the reference snapshot; more than 20 entries shows that it
    // wrote a real set.
    alone.push_back(start(bin + QStringLiteral("/DossaraSetup"), {bin}));
    finish(alone);
    const QMap<QString, QString> installed = wholeStore();
    ASSERT_GT(installed.size(), 20);

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an empty store.
        ASSERT_TRUE(QDir(registryRoot()).removeRecursively());
        std::vector<std::unique_ptr<QProcess>> programs;
        // Ten registering programs at once; every other round the install step beside five of them.
        const bool withSetup = round % 2 == 1;
        // In odd rounds the setup program runs beside five registrations, and afterwards every
        // entry it wrote alone must still be there with the same text. Even rounds run all ten
        // copies.
        if (withSetup)
            programs.push_back(start(bin + QStringLiteral("/DossaraSetup"), {bin}));
        for (const QString& copy : copies.mid(0, withSetup ? 5 : 10))
            programs.push_back(start(QStringLiteral(REGSVR32), {QStringLiteral("/s"), copy}));
        finish(programs);
        for (const QString& copy : copies.mid(0, withSetup ? 5 : 10))
            EXPECT_TRUE(registered(copy)) << copy.toStdString();
        if (withSetup) {
            const QMap<QString, QString> now = wholeStore();
            for (auto it = installed.begin(); it != installed.end(); ++it)
                EXPECT_EQ(now.value(it.key(), QStringLiteral("<missing>")), it.value()) << it.key().toStdString();
        }
    }
}

TEST_F(InprocServerTest, RegisteredCreatedCalledUnregistered)
{
    const QString server = QStringLiteral(COM_TEST_SERVER);
    // Before registration the class is unknown.
    EXPECT_EQ(creationError(kCounter).number(), com::kErrCannotCreateObject);

    const ProgramRun reg = regsvr32({QStringLiteral("/s"), server});
    ASSERT_EQ(reg.exitCode, 0) << qPrintable(reg.output);
    EXPECT_TRUE(reg.output.isEmpty()) << "silent";
    EXPECT_EQ(com::inprocServerPath(kCounter), server);
    EXPECT_EQ(extraEntry(), server);

    // The lower-case class name resolves to the same registration.
    const Object counter = com::createObject(QStringLiteral("dossaratest.counter"));
    counter.call(QStringLiteral("Increment"));
    EXPECT_EQ(counter.call(QStringLiteral("Increment")), QVariant(2));
    EXPECT_EQ(counter.get(QStringLiteral("Value")), QVariant(2));
    // A second creation gives a fresh counter at 0, while the first one stands at 2.
    EXPECT_EQ(com::createObject(kCounter).get(QStringLiteral("Value")), QVariant(0)) << "a new object each time";

    // Without /s, the output of the unregister run is checked for its success message.
    const ProgramRun unreg = regsvr32({QStringLiteral("/u"), server});
    ASSERT_EQ(unreg.exitCode, 0) << qPrintable(unreg.output);
    EXPECT_TRUE(unreg.output.contains(QStringLiteral("succeeded"))) << qPrintable(unreg.output);
    EXPECT_TRUE(com::inprocServerPath(kCounter).isEmpty());
    EXPECT_TRUE(extraEntry().isEmpty());
    const com::Error error = creationError(kCounter);
    EXPECT_EQ(error.number(), com::kErrCannotCreateObject);
    EXPECT_TRUE(error.description().contains(QStringLiteral("not registered"))) << qPrintable(error.description());
    // The counter created before unregistration still works and reaches 3.
    EXPECT_EQ(counter.call(QStringLiteral("Increment")), QVariant(3)) << "objects already made live on";
}

TEST_F(InprocServerTest, RegsvrFailures)
{
    testsupport::writeFile(work() + QStringLiteral("garbage.dll"), "not a library");
    struct Case
    {
        QStringList args;
        int exitCode;
    };
    // Exit code 1 is for no arguments or an unknown switch, and 3 for a file that is missing or
    // cannot be loaded as a library. Output is empty exactly when /s is given.
    const Case cases[] = {
        {{}, 1},
        {{QStringLiteral("/x"), QStringLiteral(COM_TEST_SERVER)}, 1},
        {{work() + QStringLiteral("missing.dll")}, 3},
        {{work() + QStringLiteral("garbage.dll")}, 3},
        {{QStringLiteral("/s"), QStringLiteral(COM_PEER)}, 3}, // a program, not a library
    };
    for (const Case& c : cases) {
        const ProgramRun run = regsvr32(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.args.join(' '));
        EXPECT_EQ(run.output.isEmpty(), c.args.contains(QStringLiteral("/s"))) << qPrintable(run.output);
    }
}

TEST_F(InprocServerTest, CreationFailuresAndFactories)
{
    // Registers a path to a file that does not exist, so loading fails.
    com::registerInprocServer(QStringLiteral("Test.Gone"), work() + QStringLiteral("gone.dll"));
    com::Error error = creationError(QStringLiteral("Test.Gone"));
    EXPECT_EQ(error.number(), com::kErrCannotCreateObject);
    EXPECT_TRUE(error.description().contains(QStringLiteral("cannot be loaded"))) << qPrintable(error.description());

    // A server that does not offer the class it is registered for.
    com::registerInprocServer(QStringLiteral("Test.Stranger"), QStringLiteral(COM_TEST_SERVER));
    // The test server loads but does not offer this class.
    EXPECT_EQ(creationError(QStringLiteral("Test.Stranger")).number(), com::kErrCannotCreateObject);

    // A factory of this process answers ahead of the registry, while it lives.
    {
        // While factory is in scope, creation answers from it even though the registered library
        // is missing. After it is destroyed, creation falls back to the registry and fails again.
        com::ClassFactory factory(QStringLiteral("Test.Gone"), [] { return Object::create<QObject>(); });
        EXPECT_FALSE(com::createObject(QStringLiteral("Test.Gone")).isNull());
    }
    EXPECT_EQ(creationError(QStringLiteral("Test.Gone")).number(), com::kErrCannotCreateObject);
    // unregisterClass removes the registration, so the path lookup comes back empty.
    com::unregisterClass(QStringLiteral("Test.Gone"));
    EXPECT_TRUE(com::inprocServerPath(QStringLiteral("Test.Gone")).isEmpty());
}
