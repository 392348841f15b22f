// What Office does for the programs that automate it: which files it takes for its documents, and how long a
// host started for automation lives.
#include "TestEnv.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/PowerPointApplication.h"
#include "office/WordApplication.h"
#include "win/Error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace office;

namespace {

// Polls com::getObject every 100 ms or so until the class's presence equals wanted or more than ms
// milliseconds have passed, and returns the last presence seen. runningWithin(X, false, 1000)
// returning true therefore means X stayed registered for the whole second.
bool runningWithin(const QString& className, bool wanted, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool found = true;
        try {
            com::getObject(className);
        } catch (const win::Error&) {
            // Only win::Error counts as absent; any other exception from getObject ends the test.
            found = false;
        }
        // The probe comes before the time check, so even ms = 0 probes once, and the wait can
        // exceed ms by one probe and 100 ms.
        if (found == wanted || timer.elapsed() > ms)
            return found;
        // Pumping this thread's events between probes lets released references and queued calls be
        // handled while waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
}

class Automation : public testsupport::IsolatedTest
{
protected:
    void registerHost()
    {
        // Registration is awaited for up to 30 s; its exit code is not checked. ASSERT_TRUE inside
        // this helper only returns from the helper, so the test keeps running after a timeout.
        QProcess registration;
        registration.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), {"--register"});
        ASSERT_TRUE(registration.waitForFinished(30000));
    }
};

} // namespace

TEST_F(Automation, OnlyItsOwnDocumentsOpen)
{
    const struct
    {
        const char* name;
        QByteArray content;
        bool opens;
    } cases[] = {
        {"text.doc", "plain text\r\nwith lines\tand tabs", true},
        {"empty.doc", "", true},
        {"umlaut.doc",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         true},
        {"compound.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x01\xFF", 11), true},
        {"package.docx", QByteArray("PK\x03\x04\x00\xFF", 6), true},
        {"binary.doc",
         QByteArray("abc\0"
                    "def",
                    7),
         false},
        {"enciphered.doc", QByteArray("\x8F\x13\xC7\xFE\x01\x99\xAB", 7), false},
    };
    // All three applications live for the whole loop, and none of the opened documents is closed
    // between cases.
    WordApplication word("16.0");
    ExcelApplication excel("16.0");
    PowerPointApplication powerPoint("16.0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(work() + c.name, c.content);
        // Slots 0, 1 and 2 are Word, Excel and PowerPoint; only win::Error counts as refusal.
        bool opened[3] = {false, false, false};
        try {
            word.documents()->Open(work() + c.name, false, QVariant());
            opened[0] = true;
        } catch (const win::Error&) {
        }
        try {
            excel.documents()->Open(work() + c.name, QVariant(), false);
            opened[1] = true;
        } catch (const win::Error&) {
        }
        try {
            powerPoint.documents()->Open(work() + c.name, false, false, false);
            opened[2] = true;
        } catch (const win::Error&) {
        }
        // All three applications must agree with the case: each opens it, or none does.
        for (bool o : opened)
            EXPECT_EQ(o, c.opens);
    }
}

TEST_F(Automation, HiddenHostEndsWithItsLastClientAndAShownOneStays)
{
    registerHost();
    {
        com::Object excel = com::createObject("Excel.Application");
        const com::Object books = excel.getObject("Workbooks");
        // After this only books holds the host, so runningWithin must still find Excel.Application
        // for the full second.
        excel = com::Object();
        // A workbook collection still held keeps the host.
        EXPECT_TRUE(runningWithin("Excel.Application", false, 1000));
    }
    // Leaving the scope released books, the last client, so the hidden host must be gone within 10
    // s.
    EXPECT_FALSE(runningWithin("Excel.Application", false, 10000));

    {
        const com::Object word = com::createObject("Word.Application");
        // The shown host keeps running after its only reference is dropped at the end of this
        // scope.
        word.put("Visible", true);
    }
    EXPECT_TRUE(runningWithin("Word.Application", false, 1500)); // the person who sees it closes it
    // A fresh reference asks the host to Quit; it is released at the end of the statement, and the
    // host must then disappear within 10 s.
    com::getObject("Word.Application").call("Quit");
    EXPECT_FALSE(runningWithin("Word.Application", false, 10000));
}
