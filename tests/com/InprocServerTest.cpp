#include "TestEnv.h"
#include "com/Creation.h"
#include "win/Registry.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using com::Object;

namespace {

const QString kCounter = QStringLiteral("DossaraTest.Counter");

struct ProgramRun
{
    int exitCode;
    QString output;
};

ProgramRun regsvr32(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(REGSVR32), args);
    p.waitForFinished(-1);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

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

com::Error creationError(const QString& progId)
{
    try {
        com::createObject(progId);
    } catch (const com::Error& e) {
        return e;
    }
    return com::Error(0, {});
}

} // namespace

class InprocServerTest : public testsupport::IsolatedTest
{
};

TEST_F(InprocServerTest, RegisteredCreatedCalledUnregistered)
{
    const QString server = QStringLiteral(COM_TEST_SERVER);
    EXPECT_EQ(creationError(kCounter).number(), com::kErrCannotCreateObject);

    const ProgramRun reg = regsvr32({QStringLiteral("/s"), server});
    ASSERT_EQ(reg.exitCode, 0) << qPrintable(reg.output);
    EXPECT_TRUE(reg.output.isEmpty()) << "silent";
    EXPECT_EQ(com::inprocServerPath(kCounter), server);
    EXPECT_EQ(extraEntry(), server);

    const Object counter = com::createObject(QStringLiteral("dossaratest.counter"));
    counter.call(QStringLiteral("Increment"));
    EXPECT_EQ(counter.call(QStringLiteral("Increment")), QVariant(2));
    EXPECT_EQ(counter.get(QStringLiteral("Value")), QVariant(2));
    EXPECT_EQ(com::createObject(kCounter).get(QStringLiteral("Value")), QVariant(0)) << "a new object each time";

    const ProgramRun unreg = regsvr32({QStringLiteral("/u"), server});
    ASSERT_EQ(unreg.exitCode, 0) << qPrintable(unreg.output);
    EXPECT_TRUE(unreg.output.contains(QStringLiteral("succeeded"))) << qPrintable(unreg.output);
    EXPECT_TRUE(com::inprocServerPath(kCounter).isEmpty());
    EXPECT_TRUE(extraEntry().isEmpty());
    const com::Error error = creationError(kCounter);
    EXPECT_EQ(error.number(), com::kErrCannotCreateObject);
    EXPECT_TRUE(error.description().contains(QStringLiteral("not registered"))) << qPrintable(error.description());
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
    com::registerInprocServer(QStringLiteral("Test.Gone"), work() + QStringLiteral("gone.dll"));
    com::Error error = creationError(QStringLiteral("Test.Gone"));
    EXPECT_EQ(error.number(), com::kErrCannotCreateObject);
    EXPECT_TRUE(error.description().contains(QStringLiteral("cannot be loaded"))) << qPrintable(error.description());

    // A server that does not offer the class it is registered for.
    com::registerInprocServer(QStringLiteral("Test.Stranger"), QStringLiteral(COM_TEST_SERVER));
    EXPECT_EQ(creationError(QStringLiteral("Test.Stranger")).number(), com::kErrCannotCreateObject);

    // A factory of this process answers ahead of the registry, while it lives.
    {
        com::ClassFactory factory(QStringLiteral("Test.Gone"), [] { return Object::create<QObject>(); });
        EXPECT_FALSE(com::createObject(QStringLiteral("Test.Gone")).isNull());
    }
    EXPECT_EQ(creationError(QStringLiteral("Test.Gone")).number(), com::kErrCannotCreateObject);
    com::unregisterClass(QStringLiteral("Test.Gone"));
    EXPECT_TRUE(com::inprocServerPath(QStringLiteral("Test.Gone")).isEmpty());
}
