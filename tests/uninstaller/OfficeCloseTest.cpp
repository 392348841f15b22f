#include "UninstallerTest.h"

#include "com/Creation.h"
#include "com/Running.h"
#include "controls/MessageBox.h"
#include "win/Process.h"
#include "win/Windows.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <vector>

using controls::MessageBoxAnswers;
using controls::MsgResult;

namespace {

// Office hosts of the test's own scope, started headless; whatever is still running at the end is stopped.
class OfficeHosts
{
public:
    ~OfficeHosts()
    {
        for (auto& host : m_hosts) {
            // A host that has ended has pid 0, and kill(0, ...) would wake every stopped process of the group:
            // the hung host of a test running beside this one.
            if (host->processId() > 0)
                ::kill(pid_t(host->processId()), SIGCONT);
            host->kill();
            host->waitForFinished(5000);
        }
    }
    QProcess& start(const char* application, const char* windowClass)
    {
        EXPECT_TRUE(testsupport::sessionBusReachable()); // the windows are found over it
        const int before = count(windowClass);
        auto host = std::make_unique<QProcess>();
        host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host->start(DOSSARA_BIN_DIR "/OfficeHost", {application, "--headless"});
        EXPECT_TRUE(host->waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (count(windowClass) == before && host->state() == QProcess::Running && clock.elapsed() < 60000)
            host->waitForFinished(50);
        EXPECT_EQ(count(windowClass), before + 1) << application << " did not come up";
        m_hosts.push_back(std::move(host));
        return *m_hosts.back();
    }
    static int count(const char* windowClass)
    {
        int n = 0;
        for (win::HWND h = win::FindWindow(windowClass, QString()); h != 0 && n < 20;
             h = win::FindWindowEx(0, h, windowClass, QString()))
            ++n;
        return n;
    }
    bool allEnded(int ms)
    {
        for (auto& host : m_hosts) {
            if (host->state() != QProcess::NotRunning && !host->waitForFinished(ms))
                return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_hosts;
};

} // namespace

TEST_F(UninstallerTest, OfficeIsClosedFirstWhenThePersonAgrees)
{
    install();
    OfficeHosts office;
    QProcess& excel1 = office.start("excel", "XLMAIN");
    QProcess& excel2 = office.start("excel", "XLMAIN");
    QProcess& word = office.start("word", "OpusApp");
    QProcess& ppt = office.start("powerpoint", "PPTFrameClass");
    // Word with a document closes the document first and its window after: two rounds.
    com::getObject("Word.Application").getObject("Documents").call("Add");

    // Declined: Office stays and nothing is uninstalled.
    {
        MessageBoxAnswers answers;
        answers.answer(MsgResult::OK).answer(MsgResult::Cancel);
        auto form = newForm();
        click(*form);
        EXPECT_EQ(answers.texts(),
                  QStringList({"Are you sure you want to uninstall the program?",
                               "Before uninstall you must first quit the Microsoft Office Applications, want to "
                               "close?"}));
        EXPECT_EQ(answers.shown().last().icon, controls::MsgIcon::Information);
        EXPECT_TRUE(progress.isEmpty());
        EXPECT_EQ(OfficeHosts::count("XLMAIN"), 2);
    }

    MessageBoxAnswers answers;
    answers.answer(MsgResult::OK).answer(MsgResult::OK);
    auto form = newForm();
    click(*form);
    EXPECT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(office.allEnded(30000));
    for (QProcess* host : {&excel1, &excel2, &word, &ppt})
        EXPECT_EQ(host->exitCode(), 0);
    EXPECT_EQ(progress.last(), std::pair(QString("Uninstalled successfully."), 100));
    EXPECT_TRUE(testsupport::InstallFixture::values().isEmpty());
}

// The bus lists its clients in an order that changes as clients of other tests come and go: a walk over the
// windows of other processes still meets each of them once.
TEST_F(UninstallerTest, AWalkOverOfficeWindowsMeetsEachOnceWhileTheBusChanges)
{
    OfficeHosts office;
    office.start("excel", "XLMAIN");
    office.start("excel", "XLMAIN");
    office.start("excel", "XLMAIN");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QStringList others;
    for (int round = 0; round < 20; ++round) {
        QList<win::HWND> met;
        for (win::HWND h = win::FindWindowEx(0, 0, "XLMAIN", QString()); h != 0 && met.size() < 10;
             h = win::FindWindowEx(0, h, "XLMAIN", QString())) {
            met << h;
            // Between two steps other clients take names on the bus.
            for (int i = 0; i < 40; ++i) {
                others << QStringLiteral("org.dossara.test.other%1").arg(others.size());
                ASSERT_TRUE(bus.registerService(others.last()));
            }
        }
        EXPECT_EQ(met.size(), 3) << "round " << round;
        EXPECT_EQ(QSet<win::HWND>(met.begin(), met.end()).size(), met.size()) << "round " << round;
        if (round % 5 == 4) {
            for (const QString& name : others)
                bus.unregisterService(name);
            others.clear();
        }
    }
    for (const QString& name : others)
        bus.unregisterService(name);
}

TEST_F(UninstallerTest, AnOfficeThatKeepsItsWindowMakesItGiveUpWithinItsBound)
{
    install();
    // An Excel whose add-in cancels every workbook close.
    win::StartOptions wait;
    wait.waitMs = 60000;
    ASSERT_TRUE(win::StartProgram(DOSSARA_BIN_DIR "/regsvr32.exe", {"/s", STAND_IN_REFUSE}, wait).succeeded());
    OfficeHosts office;
    QProcess& excel = office.start("excel", "XLMAIN");
    com::getObject("Excel.Application").getObject("Workbooks").call("Add");

    MessageBoxAnswers answers;
    answers.answer(MsgResult::OK).answer(MsgResult::OK);
    auto form = newForm();
    TUninstallForm::CloseBounds bounds;
    bounds.rounds = 3;
    bounds.closeTimeoutMs = 5000;
    bounds.settleMs = 500;
    form->setCloseBounds(bounds);
    QElapsedTimer clock;
    clock.start();
    click(*form);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(button(*form), "Uninstall(&U)");
    EXPECT_TRUE(form->findChild<QWidget*>("btnUninstall")->isEnabled());
    EXPECT_EQ(excel.state(), QProcess::Running);
    EXPECT_EQ(testsupport::InstallFixture::values().size(), 5);
}

namespace {

// kill() only asks for the stop: the host may still answer a message sent at once, on a busy machine.
bool waitUntilStopped(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const qsizetype end = text.lastIndexOf(')');
            if (end >= 0 && text.mid(end + 2, 1) == "T")
                return true;
        }
        QTest::qWait(5);
    }
    return false;
}

} // namespace

TEST_F(UninstallerTest, AHungOfficeIsGivenUpOnAfterTheTimeOut)
{
    OfficeHosts office;
    QProcess& excel = office.start("excel", "XLMAIN");
    const win::HWND window = win::FindWindow("XLMAIN", QString());
    ASSERT_NE(window, 0u);
    ASSERT_EQ(::kill(pid_t(excel.processId()), SIGSTOP), 0);
    ASSERT_TRUE(waitUntilStopped(excel.processId()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(win::SendMessageTimeout(window, win::WM_CLOSE, 0, 0, win::SMTO_ABORTIFHUNG, 500, nullptr), 0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(excel.state(), QProcess::Running);
    // The message given up on is still delivered once the host runs again, as on the desktop.
    ::kill(pid_t(excel.processId()), SIGCONT);
    EXPECT_TRUE(excel.waitForFinished(30000));
}
