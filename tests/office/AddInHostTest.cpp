/*
 * Tests the add-in layer of the emulated Office hosts. AddInHost reads the add-ins registered for
 * one application, connects them in Office's order, loads their ribbon markup into a RibbonHost
 * and hands them a task-pane factory. RecorderAddIn logs every callback into a static list that
 * the tests compare. Early tests run ExcelApplication, WordApplication or PowerPointApplication
 * objects in this process. Later ones start the OfficeHost program and drive it from here through
 * running objects, within a COM scope of their own set by DOSSARA_COM_SCOPE, and through window
 * messages.
 */
#include "office/AddInHost.h"
#include "RecorderAddIn.h"
#include "RunningHost.h"
#include "TestEnv.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "office/COMAddIns.h"
#include "office/CustomTaskPane.h"
#include "office/Document.h"
#include "office/Documents.h"
#include "office/ExcelApplication.h"
#include "office/MainFrame.h"
#include "office/PowerPointApplication.h"
#include "office/RibbonHost.h"
#include "office/WordApplication.h"
#include "openppt/OpenPpt.h"
#include "win/Registry.h"
#include "win/Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using namespace office;
using openppt::OpenPresentation;

namespace {

// Ribbon markup with an onLoad and an image callback, enable callbacks for two built-in commands,
// and one group inserted before GroupFont on the Home tab holding one button. The callback names
// are the ones the recorder logs.
const char* const kMarkup =
    "<customUI xmlns='http://schemas.microsoft.com/office/2006/01/customui' onLoad='LoadRibbonUI' "
    "loadImage='GetRibbonImage'><commands><command idMso='FileSaveAs' getEnabled='GetButtonEnabled'/>"
    "<command idMso='FileSendMenu' getEnabled='GetButtonEnabled'/></commands>"
    "<ribbon startFromScratch='false'><tabs><tab idMso='TabHome'>"
    "<group id='LibGroup' getLabel='GetLabel' insertBeforeMso='GroupFont'>"
    "<button id='LibButton' getLabel='GetLabel' size='large' image='Library' tag='Library'  "
    "onAction='InvokeButtonClick' /></group></tab></tabs></ribbon></customUI>";

// An ASSERT inside this void helper returns only from the helper, so the test goes on after a
// failure here.
void registerAddIn(const QString& app, const QString& progId, quint32 loadBehavior)
{
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                  QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins\\%2").arg(app, progId),
                                  win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, QStringLiteral("LoadBehavior"), win::REG_DWORD, loadBehavior);
    win::RegSetValueEx(key, QStringLiteral("FriendlyName"), win::REG_SZ, progId);
    win::RegCloseKey(key);
}

class AddIns : public testsupport::IsolatedTest
{
protected:
    // The log, the markup and the enable answer are static and outlive a test, so each test starts
    // from them afresh.
    AddIns()
    {
        RecorderAddIn::log().clear();
        RecorderAddIn::markup() = QString::fromLatin1(kMarkup);
        RecorderAddIn::buttonEnabled() = true;
    }
    RecorderAddIn* last = nullptr;
    // Each add-in this factory makes becomes last, so tests reach the instance AddInHost
    // connected.
    com::ClassFactory addInFactory{QStringLiteral("Test.Recorder"), [this] {
                                       auto object = std::make_shared<RecorderAddIn>();
                                       last = object.get();
                                       return com::Object(object);
                                   }};
    com::ClassFactory controlFactory{QStringLiteral("Test.Control"),
                                     [] { return com::Object(std::make_shared<RecorderControl>()); }};
};

// Starts an OfficeHost and waits for the running object of a class in it; Nothing when it did not come up.
com::Object startHost(QProcess& host, const QStringList& arguments, const QString& className)
{
    // The host's stderr is forwarded to the test output.
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), arguments);
    if (!host.waitForStarted())
        return com::Object();
    // Gives a null Object when the program does not start or its class never appears among the
    // running objects.
    return testsupport::waitForRunningObject(host, className);
}

void settle()
{
    // Pending events run first, such as the ribbon pass queued by Invalidate, and widgets deleted
    // later go next, so the checks after it see the result.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Of the three registrations, only the Excel one with LoadBehavior 3 is listed: the one with 0 and
// the Word-only one are not.
TEST_F(AddIns, ConnectedInOfficeOrderAndDisconnectedAtQuit)
{
    registerAddIn("Excel", "Test.Recorder", 3);
    registerAddIn("Excel", "Test.NotLoaded", 0);
    registerAddIn("Word", "Test.ElsewhereOnly", 3);
    ExcelApplication excel("12.0");
    AddInHost host(&excel);
    EXPECT_EQ(host.registeredAddIns(), QStringList({"Test.Recorder"}));
    host.connectAll();
    // Connection with version and 1, then startup, pane factory, markup, load, the two enable
    // queries, the labels and the image, in this order.
    EXPECT_EQ(RecorderAddIn::log(),
              QStringList({"OnConnection(12.0,1)", "OnAddInsUpdate", "OnStartupComplete", "CTPFactoryAvailable",
                           "GetCustomUI(Microsoft.Excel.Workbook)", "LoadRibbonUI", "GetButtonEnabled(FileSaveAs)",
                           "GetButtonEnabled(FileSendMenu)", "GetLabel(LibGroup)", "GetLabel(LibButton)",
                           "GetRibbonImage(Library)"}));
    ASSERT_NE(last, nullptr);
    // The add-in is handed the ExcelApplication itself as its application.
    EXPECT_EQ(last->application.local(), &excel);

    // COMAddIns: the entry with its ProgId and the automation object the add-in put there.
    auto* entries = excel.addIns();
    ASSERT_EQ(entries->Count(), 1);
    auto* entry = qobject_cast<COMAddIn*>(entries->Item(1));
    EXPECT_EQ(entry->ProgId(), "Test.Recorder");
    EXPECT_TRUE(entry->Connect());
    // The entry's Object is the automation object the add-in set, and it answers with the host's
    // name.
    EXPECT_EQ(com::toObject(entry->Object()).call("Ping").toString(), "pong from Microsoft Excel");

    // The add-in hooks the application's events by name; its Cancel reaches the save.
    last->hookExcelEvents();
    last->cancelSaves = true;
    RecorderAddIn::log().clear();
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    wb->SaveAs(work() + "kept-out.xlsx");
    // The add-in's Cancel stops the save, so no file is written.
    EXPECT_EQ(RecorderAddIn::log(), QStringList({"WorkbookBeforeSave(Book1,0)"}));
    EXPECT_FALSE(QFile::exists(work() + "kept-out.xlsx"));
    last->cancelSaves = false;
    wb->Close(false);

    RecorderAddIn::log().clear();
    // Quit notifies shutdown, then disconnects, and the entry reads as not connected afterwards.
    excel.Quit();
    EXPECT_EQ(RecorderAddIn::log(), QStringList({"OnBeginShutdown", "OnDisconnection(0)"}));
    EXPECT_FALSE(entry->Connect());
}

// Word 11.0 gets no ribbon or pane factory, and a missing add-in is listed without being
// connected.
TEST_F(AddIns, Office2003AndFailingAddInsGetNoRibbonOrPanes)
{
    registerAddIn("Word", "Test.Recorder", 3);
    registerAddIn("Word", "Test.Missing", 3);
    WordApplication word("11.0");
    AddInHost host(&word);
    host.connectAll();
    // The log stops after OnStartupComplete: no custom UI is asked for.
    EXPECT_EQ(RecorderAddIn::log(), QStringList({"OnConnection(11.0,1)", "OnAddInsUpdate", "OnStartupComplete"}));
    EXPECT_EQ(word.addIns()->Count(), 2);
    // Items are looked up by ProgID without regard to case.
    auto* missing = qobject_cast<COMAddIn*>(word.addIns()->Item("test.missing"));
    EXPECT_FALSE(missing->Connect());
    EXPECT_FALSE(missing->Object().isValid());
    // The missing add-in is recorded as the only failure.
    EXPECT_EQ(host.failures.size(), 1);
    EXPECT_FALSE(host.ribbon()->loaded());

    // One connected while Word runs is told so: ext_cm_AfterStartup.
    RecorderAddIn::log().clear();
    // Connected after startup, the add-in receives 0 where the startup connect gave 1.
    host.connectAddIn("Test.Later", QString(), com::createObject("Test.Recorder"));
    EXPECT_EQ(RecorderAddIn::log().value(0), "OnConnection(11.0,0)");
}

TEST_F(AddIns, RibbonCallbacksBuiltInCommandsAndInvalidate)
{
    registerAddIn("Word", "Test.Recorder", 3);
    WordApplication word("14.0");
    AddInHost host(&word);
    host.connectAll();
    RibbonHost* ribbon = host.ribbon();
    // The strip's menus stay closed until their button is pressed, also when a pass builds the strip again.
    const auto menusShown = [] {
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w) && w->isVisible())
                shown << w->parentWidget()->objectName();
        return shown;
    };
    ASSERT_FALSE(word.frames().isEmpty());
    EXPECT_FALSE(word.frames().first()->ribbonArea()->findChildren<QMenu*>().isEmpty());
    EXPECT_EQ(menusShown(), QStringList());
    EXPECT_EQ(ribbon->tabId(), "TabHome");
    EXPECT_EQ(ribbon->groupIds(), QStringList({"LibGroup"}));
    EXPECT_EQ(ribbon->insertBefore("LibGroup"), "GroupFont");
    EXPECT_EQ(ribbon->label("LibButton"), "Library");
    EXPECT_TRUE(ribbon->image("LibButton").isValid());
    EXPECT_TRUE(ribbon->commandEnabled("FileSaveAs"));
    // A built-in command the markup names no getEnabled for stays enabled.
    EXPECT_TRUE(ribbon->commandEnabled("FileNew")); // a command the markup does not name

    RecorderAddIn::log().clear();
    EXPECT_TRUE(ribbon->click("LibButton"));
    EXPECT_EQ(RecorderAddIn::log(), QStringList({"InvokeButtonClick(LibButton,Library)"}));

    // The add-in's answer changes; Office asks again after Invalidate.
    RecorderAddIn::buttonEnabled() = false;
    // The cached answer holds until the add-in invalidates the ribbon.
    EXPECT_TRUE(ribbon->commandEnabled("FileSaveAs"));
    last->ribbon.call("Invalidate");
    last->ribbon.call("Invalidate"); // twice before the next pass: asked once
    RecorderAddIn::log().clear();
    // The settle pass asks the add-in again, and both commands then read as disabled.
    settle();
    EXPECT_EQ(RecorderAddIn::log().count("GetButtonEnabled(FileSaveAs)"), 1);
    EXPECT_FALSE(ribbon->commandEnabled("FileSaveAs"));
    EXPECT_FALSE(ribbon->commandEnabled("FileSendMenu"));
    // Activating another window makes Office ask too.
    RecorderAddIn::buttonEnabled() = true;
    // A new document activates another window, which makes the ribbon ask again.
    word.documents()->Add();
    settle();
    EXPECT_TRUE(ribbon->commandEnabled("FileSaveAs"));
    EXPECT_EQ(menusShown(), QStringList());

    // Markup that is not XML: an error of the load, the ribbon stays as it was.
    EXPECT_THROW(ribbon->load("<customUI><commands>", last->application), win::Error);
    EXPECT_TRUE(ribbon->loaded());

    // Unloaded, the add-in's group goes from the strip; the Home tab's commands stay.
    QWidget* strip = word.frames().first()->ribbonArea();
    ASSERT_TRUE(strip);
    ASSERT_TRUE(strip->findChild<QWidget*>("LibButton"));
    // Disconnecting removes the add-in's group and button, while built-in Home tab controls such
    // as FileSaveAs stay.
    host.disconnectAll();
    EXPECT_FALSE(strip->findChild<QWidget*>("LibGroup"));
    EXPECT_FALSE(strip->findChild<QWidget*>("LibButton"));
    EXPECT_TRUE(strip->findChild<QWidget*>("FileSaveAs"));
}

// A task pane is made through the add-in's factory from a control ProgID, and docked and shown on
// Excel's main frame.
TEST_F(AddIns, TaskPaneHostsAControlMadeByProgId)
{
    registerAddIn("Excel", "Test.Recorder", 3);
    ExcelApplication excel("12.0");
    excel.setVisible(true);
    AddInHost host(&excel);
    host.connectAll();
    auto* book1 = qobject_cast<Document*>(excel.documents()->Add());
    const com::Object pane = last->factory.callObject("CreateCTP", {"Test.Control", "Library"});
    auto* ctp = pane.as<CustomTaskPane>();
    ASSERT_NE(ctp, nullptr);
    // Docked left, with its dock position fixed and a width of 215.
    pane.put("DockPosition", msoCTPDockPositionLeft);
    pane.put("DockPositionRestrict", msoCTPDockPositionRestrictNoChange);
    pane.put("Width", 215);
    EXPECT_EQ(pane.get("Title").toString(), "Library");
    EXPECT_EQ(pane.getObject("Window").get("Caption").toString(), "Book1");
    EXPECT_EQ(pane.getObject("ContentControl").call("getTree").toString(), "tree");
    // The pane is created hidden until Visible is set.
    EXPECT_FALSE(ctp->container()->isVisible());

    int changes = 0;
    // Counts VisibleStateChange signals: one when shown and one when the user closes it, 2 in all.
    QObject::connect(ctp, &CustomTaskPane::VisibleStateChange, [&](QObject* p) {
        EXPECT_EQ(p, ctp);
        ++changes;
    });
    pane.put("Visible", true);
    EXPECT_TRUE(ctp->container()->isVisible());
    EXPECT_EQ(ctp->container()->width(), 215);
    MainFrame* frame = excel.frames().first();
    EXPECT_EQ(ctp->container()->parentWidget(), frame);
    // The pane sits just left of the document area: an area starting at x = 300 puts it at 85.
    EXPECT_EQ(ctp->container()->x(), frame->documentArea()->x() - 215); // left of the document area

    // Excel's one main window keeps the pane whatever workbook is in front: what Visible says is what is shown.
    excel.documents()->Add();
    EXPECT_TRUE(ctp->container()->isVisible());
    book1->Activate();
    EXPECT_TRUE(ctp->container()->isVisible());

    ctp->closeByUser();
    EXPECT_FALSE(pane.get("Visible").toBool());
    EXPECT_EQ(changes, 2);
    // Both an unregistered ProgID and an object that is not a control make CreateCTP throw.
    EXPECT_THROW(last->factory.call("CreateCTP", {"Test.NotRegistered", "x"}), win::Error);
    EXPECT_THROW(last->factory.call("CreateCTP", {"Test.Recorder", "not a control"}), win::Error);
}

// Each version gets its own application and host. With a second presentation in front, the pane
// stays shown in 12.0 and is hidden in 14.0, while Visible reads true in both.
TEST_F(AddIns, PowerPointAfter2007ShowsOnlyThePaneOfTheWindowInFront)
{
    registerAddIn("PowerPoint", "Test.Recorder", 3);
    for (const char* version : {"12.0", "14.0"}) {
        PowerPointApplication ppt(QString::fromLatin1(version));
        ppt.setVisible(true);
        AddInHost host(&ppt);
        host.connectAll();
        ppt.documents()->Add(-1);
        const com::Object pane = last->factory.callObject("CreateCTP", {"Test.Control", "Library"});
        auto* ctp = pane.as<CustomTaskPane>();
        ASSERT_NE(ctp, nullptr);
        pane.put("Visible", true);
        ppt.documents()->Add(-1);
        EXPECT_EQ(ctp->container()->isVisible(), QLatin1String(version) == "12.0") << version;
        EXPECT_TRUE(pane.get("Visible").toBool());
    }
}

// The presentation is saved with a password, then opened through the openppt library loaded from
// its path.
TEST_F(AddIns, OpenPresentationThroughTheLibrary)
{
    PowerPointApplication ppt("14.0");
    auto* p = qobject_cast<Document*>(ppt.documents()->Add(-1));
    p->setContent("slides");
    p->setPassword("pw");
    p->SaveAs(work() + "deck.ppt", 1, -2);
    p->Close();
    ppt.documents()->Add(-1);
    const QString library = QStringLiteral(DOSSARA_BIN_DIR "/openppt.dll");
    const QVariant app = QVariant::fromValue(com::Object::unowned(&ppt));
    // A wrong password throws instead of opening.
    EXPECT_THROW(OpenPresentation(library, app, (work() + "deck.ppt").toLocal8Bit(), "wrong"), win::Error);
    const QVariant opened = OpenPresentation(library, app, (work() + "deck.ppt").toLocal8Bit(), "pw", 0, 0, -1);
    // The call gives back the presentation that is now active, whose content is the saved slides.
    EXPECT_EQ(com::toObject(opened).local(), ppt.ActivePresentation());
    EXPECT_EQ(ppt.activeDocument()->Content(), QByteArray("slides"));
    // A library path with no file behind it also throws win::Error.
    EXPECT_THROW(OpenPresentation(work() + "no-openppt.dll", app, "x", "y"), win::Error);
}

// The test needs a reachable session bus, and a fresh scope keeps this host's running objects
// apart from other runs.
TEST_F(AddIns, AnotherProcessAttachesToARunningHostByClass)
{
    ASSERT_TRUE(testsupport::sessionBusReachable());
    testsupport::ScopedEnv scope("DOSSARA_COM_SCOPE", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    com::registerInprocServer("Test.RecorderAddIn", QStringLiteral(RECORDER_ADDIN_PATH));
    registerAddIn("Excel", "Test.RecorderAddIn", 3);
    QProcess host;
    // The host starts as Excel 11.0 without a window on screen, and is reached through its
    // Excel.Application object.
    const com::Object excel = startHost(host, {"excel", "--version", "11.0", "--headless"}, "Excel.Application");
    ASSERT_FALSE(excel.isNull()) << "the host did not come up";
    EXPECT_EQ(excel.get("Version").toString(), "11.0");
    const com::Object addIns = excel.getObject("COMAddIns");
    const QVariantList items = addIns.items();
    ASSERT_EQ(items.size(), 1);
    const com::Object item = com::toObject(items.first());
    EXPECT_EQ(item.get("ProgId").toString(), "Test.RecorderAddIn");
    EXPECT_EQ(com::toObject(item.get("Object")).call("Ping").toString(), "pong from Microsoft Excel");
    excel.getObject("Workbooks").call("Add");
    EXPECT_EQ(excel.getObject("ActiveWorkbook").get("Name").toString(), "Book1");

    // Its main window is found from here by class, and WM_CLOSE makes it quit.
    const win::HWND main = win::FindWindow("XLMAIN", QString());
    ASSERT_NE(main, 0u);
    EXPECT_EQ(win::GetWindowText(main), "Microsoft Excel - Book1");
    // Searching after the main window finds no second XLMAIN window.
    EXPECT_EQ(win::FindWindowEx(0, main, "XLMAIN", QString()), 0u);
    // SendMessage waits for the close to be handled, so the host may already have ended when it
    // returns.
    win::SendMessage(main, win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(30000));
    EXPECT_EQ(win::FindWindow("XLMAIN", QString()), 0u);
    EXPECT_EQ(host.exitCode(), 0);
}

TEST_F(AddIns, AnotherProcessPressesARibbonButtonAndSeesThePaneItOpens)
{
    // A fresh COM scope again; both ProgIDs are served by the recorder add-in library.
    testsupport::ScopedEnv scope("DOSSARA_COM_SCOPE", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    com::registerInprocServer("Test.RecorderAddIn", QStringLiteral(RECORDER_ADDIN_PATH));
    com::registerInprocServer("Test.RecorderTree", QStringLiteral(RECORDER_ADDIN_PATH));
    registerAddIn("Excel", "Test.RecorderAddIn", 3);
    QProcess host;
    const com::Object driver = startHost(host, {"excel", "--version", "16.0", "--headless"}, "Excel.HostDriver");
    ASSERT_FALSE(driver.isNull()) << "the host did not come up";
    // The driver runs inside the started host process, as its process id shows.
    EXPECT_EQ(driver.get("ProcessId").toLongLong(), host.processId());
    com::getObject("Excel.Application").getObject("Workbooks").call("Add");

    EXPECT_EQ(driver.call("RibbonButtons").toStringList(), QStringList{"LibButton"});
    EXPECT_EQ(driver.call("RibbonLabel", {"LibButton"}).toString(), "Library");
    EXPECT_TRUE(driver.call("RibbonEnabled", {"LibButton"}).toBool());
    // An unknown button reports false rather than throwing.
    EXPECT_FALSE(driver.call("PressRibbonButton", {"NoSuchButton"}).toBool());

    // Nobody answers the question: it takes No, and no pane opens.
    EXPECT_TRUE(driver.call("PressRibbonButton", {"LibButton"}).toBool());
    EXPECT_TRUE(driver.call("TaskPanes").toList().isEmpty());

    // "Perhaps" is not a box answer and is refused; Yes is queued for the next box.
    EXPECT_FALSE(driver.call("AnswerMessageBoxes", {QStringList{"Perhaps"}}).toBool());
    EXPECT_TRUE(driver.call("AnswerMessageBoxes", {QStringList{"Yes"}}).toBool());
    // When frmPaneTitle opens, the driver types into edtTitle and clicks OK.
    EXPECT_TRUE(
        driver.call("AnswerForm", {"frmPaneTitle", QStringList{"text:edtTitle=Library", "click:btnOK"}}).toBool());
    EXPECT_TRUE(driver.call("PressRibbonButton", {"LibButton"}).toBool());
    const QVariantList panes = driver.call("TaskPanes").toList();
    ASSERT_EQ(panes.size(), 1);
    const QVariantMap pane = panes.first().toMap();
    EXPECT_EQ(pane.value("Title").toString(), "Library");
    EXPECT_EQ(pane.value("Width").toInt(), 215);
    EXPECT_EQ(pane.value("DockPosition").toInt(), msoCTPDockPositionLeft);
    EXPECT_TRUE(pane.value("Visible").toBool());
    EXPECT_EQ(pane.value("WindowCaption").toString(), "Book1");
    // Each tree line is indented two spaces per level and carries its path in brackets.
    EXPECT_EQ(driver.call("TaskPaneTree", {1}).toStringList(),
              QStringList({"Library [\\]", "  Reports [\\Reports\\]", "    Budget.xls [\\Reports\\Budget.xls]",
                           "  Plan.doc [\\Plan.doc]"}));
    // There is no second pane, so its tree is empty.
    EXPECT_TRUE(driver.call("TaskPaneTree", {2}).toStringList().isEmpty());

    const QVariantList boxes = driver.call("MessageBoxesShown").toList();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().toMap().value("Text").toString(), "Open the library pane?");
    EXPECT_EQ(boxes.first().toMap().value("Answer").toString(), "Yes");
    // The title form was shown once, and every scripted step on it succeeded.
    EXPECT_EQ(driver.call("FormsShown").toStringList(), QStringList{"frmPaneTitle"});
    EXPECT_TRUE(driver.call("FormFailures").toStringList().isEmpty());

    // Quit may end the host before its reply comes back, so a win::Error here is ignored.
    try {
        com::getObject("Excel.Application").call("Quit");
    } catch (const win::Error&) {
    }
    // The call's own event loop may already have seen the host end.
    EXPECT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(30000));
}

// After OfficeHost --register, creating Word.Application by class starts the program, while
// getObject finds none running beforehand.
TEST_F(AddIns, CreatingByClassStartsTheHostProgram)
{
    testsupport::ScopedEnv scope("DOSSARA_COM_SCOPE", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    QProcess registration;
    registration.start(QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"), {"--register"});
    ASSERT_TRUE(registration.waitForFinished(30000));
    EXPECT_EQ(com::localServerPath("Word.Application"), QStringLiteral(DOSSARA_BIN_DIR "/OfficeHost"));
    EXPECT_THROW(com::getObject("Word.Application"), win::Error); // none runs yet
    const com::Object word = com::createObject("Word.Application");
    // Started for automation, Word stays hidden until Visible is set.
    EXPECT_FALSE(word.get("Visible").toBool()); // started for automation: hidden until asked
    EXPECT_EQ(word.get("Name").toString(), "Microsoft Word");
    // With no document open there is no ActiveDocument, and asking for one throws.
    EXPECT_THROW(word.get("ActiveDocument"), win::Error);
    word.put("Visible", true);
    word.call("ShowMe");
    // As before, a Quit that ends the host before replying is ignored.
    try {
        word.call("Quit");
    } catch (const win::Error&) {
    }
}

// Renders Excel with a workbook and the test pane, and saves the grab as a PNG one folder above
// the binaries.
TEST_F(AddIns, ScreenshotOfAHostWindowWithTheTestAddIn)
{
    registerAddIn("Excel", "Test.Recorder", 3);
    ExcelApplication excel("14.0");
    excel.setVisible(true);
    AddInHost host(&excel);
    host.connectAll();
    auto* wb = qobject_cast<Document*>(excel.documents()->Add());
    wb->setContent("Region  Q1  Q2\nNorth   12  15\nSouth    9  11");
    const com::Object pane = last->factory.callObject("CreateCTP", {"Test.Control", "Library"});
    pane.put("DockPosition", 0);
    pane.put("Width", 215);
    pane.put("Visible", true);
    settle();
    MainFrame* frame = excel.frames().first();
    const QImage shot = frame->grab().toImage();
    const QString path = QStringLiteral(DOSSARA_BIN_DIR "/../office-host-excel.png");
    ASSERT_TRUE(shot.save(path));
    // The grabbed image has the frame's own size.
    EXPECT_EQ(shot.size(), frame->size());
}
