/*
 * Provides the UninstallerTest fixture helpers and the tests of the uninstall form and its
 * planning functions. A test installs through the fixture, then makes a form with newForm, which
 * records every progressShown signal in progress. It queues message-box answers in a
 * MessageBoxAnswers, clicks the button and compares the recorded steps, failures, label texts,
 * registry keys and file trees. The form shows its installed or finished state as soon as it is
 * made, so install() and any value changes have to come before newForm. The answers object has to
 * exist before the click that shows the boxes. treeListing snapshots let a test prove that a
 * refused or cancelled run changed nothing.
 */
#include "UninstallerTest.h"
#include "TextFit.h"

#include "InstallInfo.h"
#include "UninstallTools_U.h"
#include "controls/MessageBox.h"
#include "controls/ProgressBar.h"
#include "win/Process.h"
#include "win/Registry.h"
#include "win/Resources.h"
#include "win/SpecialFolders.h"
#include "win/Windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using controls::MessageBoxAnswers;
using controls::MsgResult;
using testsupport::InstallFixture;

void UninstallerTest::install()
{
    // The installation goes under work(), inside the test's own temporary root, so
    // treeListing(work()) covers it.
    fixture.install(work() + "prog/", {STAND_IN_ADDIN, STAND_IN_PANE, DOSSARA_BIN_DIR});
}

// The progress handler is connected before show(), so steps reported while the form opens are
// recorded as well. progress keeps growing across forms in one test until the test clears it.
std::unique_ptr<TUninstallForm> UninstallerTest::newForm()
{
    auto form = std::make_unique<TUninstallForm>();
    QObject::connect(form.get(), &TUninstallForm::progressShown, [this](const QString& t, int percent) {
        progress.append({t, percent});
    });
    form->show();
    return form;
}

// An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
// failed lookup. QTest::mouseClick delivers the click at once, so the click handler and its
// message boxes have run when this returns.
void UninstallerTest::click(TUninstallForm& form)
{
    auto* b = form.findChild<QPushButton*>("btnUninstall");
    ASSERT_TRUE(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

QString UninstallerTest::text(TUninstallForm& form, const char* labelName)
{
    auto* label = form.findChild<QLabel*>(labelName);
    // A missing label gives "<no name>", so a comparison fails with a readable value.
    return label ? label->text() : QStringLiteral("<no %1>").arg(labelName);
}

int UninstallerTest::bar(TUninstallForm& form)
{
    return form.findChild<controls::ProgressBar*>("ProgressBar1")->value();
}

QString UninstallerTest::button(TUninstallForm& form)
{
    return form.findChild<QPushButton*>("btnUninstall")->text();
}

// Lists every entry below the root as "relative path, octal mode, size, kind", sorted so that
// iteration order does not matter. A 6-byte file reads "/a.txt 100644 6 file <sha256>", so a
// change to content, permissions, a link target or a folder shows as a difference.
std::string UninstallerTest::treeListing(const QString& root)
{
    QStringList lines;
    // Without QDirIterator::FollowSymlinks the walk lists links but does not descend through them,
    // so the listing stays within the root.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString what;
        if (S_ISLNK(st.st_mode))
            what = "link " + QFile::symLinkTarget(path);
        else if (S_ISDIR(st.st_mode))
            what = "folder";
        else
            what = "file " + QCryptographicHash::hash(testsupport::readFile(path), QCryptographicHash::Sha256).toHex();
        lines
            << QStringLiteral("%1 %2 %3 %4").arg(path.mid(root.size())).arg(st.st_mode, 0, 8).arg(st.st_size).arg(what);
    }
    lines.sort();
    return lines.join('\n').toStdString();
}

namespace {

bool classRegistered(const QString& progId)
{
    win::HKEY key = 0;
    // Opening for reading is enough to prove the key exists; the handle is closed again at once.
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, progId, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return false;
    win::RegCloseKey(key);
    return true;
}

bool keyExists(win::HKEY root, const QString& path)
{
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(root, path, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return false;
    win::RegCloseKey(key);
    return true;
}

// The per-user key that loads the add-in; it must exist after install and be gone after a full
// uninstall.
const QString kAddInLoadKey = "Software\\Microsoft\\Office\\Excel\\Addins\\Dossara.DossaraConnector";

// lstat counts a dangling link as existing, unlike QFile::exists, so a link left behind is still
// seen.
bool exists(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The progress steps as (text, percent), in the order a full run reports them; success adds
// ("Uninstalled successfully.", 100).
const QList<std::pair<QString, int>> kSteps = {{"Start the uninstallation", 10},
                                               {"Cancel the registration documents", 20},
                                               {"Delete the registry", 40},
                                               {"Delete Files", 60},
                                               {"Remove start menu", 80}};

} // namespace

TEST_F(UninstallerTest, NotInstalledShowsTheFinishedStateAndExitCloses)
{
    // Each case lacks at least one of the two paths the form needs; the form must treat each as
    // not installed.
    const QList<QMap<QString, QString>> cases = {
        {},                                                       // no key at all
        {{"InstallPath", "/opt/x/"}, {"ProductName", "Dossara"}}, // no StartMenuPath
        {{"StartMenuPath", "/opt/x"}},                            // no InstallPath
    };
    for (const auto& values : cases) {
        // Deleting the key first keeps the previous case's values from carrying over.
        win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, kInstallKey);
        if (!values.isEmpty())
            InstallFixture::setValues(values);
        MessageBoxAnswers answers;
        auto form = newForm();
        EXPECT_EQ(text(*form, "lblStepName"), "The software has been uninstalled!");
        EXPECT_EQ(bar(*form), 100);
        EXPECT_EQ(button(*form), "Exit(&X)");
        // The title shows an empty name and version in every case, even when ProductName is set.
        EXPECT_EQ(form->windowTitle(), "Uninstall  ");
        EXPECT_EQ(text(*form, "lblUninstall"), "Start Uninstall");
        EXPECT_EQ(text(*form, "lblWebSupport"), "");
        click(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(answers.shown().isEmpty());
        EXPECT_TRUE(progress.isEmpty());
    }
}

TEST_F(UninstallerTest, FullUninstallRemovesExactlyWhatWasInstalled)
{
    install();
    // What a faulty walk would reach through links: a canary beside the installation.
    const QString canary = work() + "canary";
    testsupport::writeFile(canary + "/kept.txt", "canary");
    testsupport::writeFile(canary + "/deeper/kept.txt", "canary");
    const std::string canaryBefore = treeListing(canary);
    ASSERT_TRUE(QFile::link(canary, fixture.startMenuFolder + "/canary-link"));
    ASSERT_TRUE(QFile::remove(fixture.programFolder + "Royale.cts"));
    ASSERT_TRUE(QFile::link(canary + "/kept.txt", fixture.programFolder + "Royale.cts"));
    // The all-users programs folder, writable here.
    testsupport::ScopedEnv shared("XDG_DATA_DIRS", QFile::encodeName(work() + "shared"));
    const QString common = work() + "shared/applications/Dossara 1.0";
    testsupport::writeFile(common + "/Dossara.desktop", "[Desktop Entry]\n");
    testsupport::writeFile(work() + "shared/applications/other.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(classRegistered("Dossara.DossaraConnector"));
    ASSERT_TRUE(classRegistered("DossaraPane.ucLibraryPane"));
    ASSERT_TRUE(keyExists(win::HKEY_CURRENT_USER, kAddInLoadKey));
    // Files in the program folder that are not program files, such as notes.txt, must be left
    // there.
    QStringList others = QDir(fixture.programFolder).entryList(QDir::Files | QDir::System);
    for (const QString& name : InstallFixture::programFiles())
        others.removeAll(name);
    ASSERT_TRUE(others.contains("notes.txt") && others.contains("Uninstall.exe") && others.contains("regsvr32.exe"));

    MessageBoxAnswers answers;
    answers.answer(MsgResult::OK);
    auto form = newForm();
    EXPECT_EQ(form->windowTitle(), "Uninstall Dossara 1.0");
    EXPECT_EQ(text(*form, "lblStepName"), "Uninstall progress");
    EXPECT_EQ(bar(*form), 0);
    EXPECT_EQ(button(*form), "Uninstall(&U)");
    click(*form);

    // A full run asks only the one confirmation.
    ASSERT_EQ(answers.texts(), QStringList({"Are you sure you want to uninstall the program?"}));
    EXPECT_EQ(answers.shown().first().buttons, controls::MsgButtons::OKCancel);
    auto expected = kSteps;
    expected.append({"Uninstalled successfully.", 100});
    EXPECT_EQ(progress, expected);
    EXPECT_TRUE(form->failures().isEmpty()) << form->failures().join('\n').toStdString();
    EXPECT_EQ(button(*form), "Exit(&X)");
    EXPECT_TRUE(form->isFinished());

    EXPECT_FALSE(classRegistered("Dossara.DossaraConnector"));
    EXPECT_FALSE(classRegistered("DossaraPane.ucLibraryPane"));
    EXPECT_FALSE(keyExists(win::HKEY_CURRENT_USER, kAddInLoadKey));
    EXPECT_TRUE(InstallFixture::values().isEmpty());
    // Only the values are removed; the install key itself remains.
    EXPECT_TRUE(keyExists(win::HKEY_LOCAL_MACHINE, kInstallKey)); // the key itself stays
    for (const QString& name : InstallFixture::programFiles())
        EXPECT_FALSE(exists(fixture.programFolder + name)) << name.toStdString();
    EXPECT_EQ(QDir(fixture.programFolder).entryList(QDir::Files | QDir::System), others);
    EXPECT_TRUE(QFile::exists(DOSSARA_BIN_DIR "/Deploy.exe")); // links went, not what they point to
    EXPECT_FALSE(exists(fixture.startMenuFolder));
    EXPECT_FALSE(exists(common));
    EXPECT_TRUE(exists(work() + "shared/applications/other.desktop"));
    // The user's data file is not part of the uninstall.
    EXPECT_EQ(testsupport::readFile(fixture.dataFolder + "list.dat"), "the user's libraries");
    EXPECT_EQ(treeListing(canary), canaryBefore);

    click(*form); // Exit
    EXPECT_FALSE(form->isVisible());
}

TEST_F(UninstallerTest, CancelAndUnsafeValuesTouchNothing)
{
    install();
    const QMap<QString, QString> values = InstallFixture::values();
    const std::string before = treeListing(work()) + treeListing(home());
    {
        MessageBoxAnswers answers;
        answers.answer(MsgResult::Cancel);
        auto form = newForm();
        click(*form);
        EXPECT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(button(*form), "Uninstall(&U)");
    }
    {
        // Only ProductName changes; ".." after a separator makes it a path rather than a name.
        InstallFixture::setValues({{"ProductName", "Dossara/.."}});
        MessageBoxAnswers answers;
        auto form = newForm();
        click(*form);
        // The refusal is shown without any confirmation, so no answer has to be queued.
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_EQ(answers.shown().first().text,
                  "The installation values are not safe to use, so nothing was uninstalled: "
                  "ProductName \"Dossara/..\" is not a plain name.");
        EXPECT_EQ(answers.shown().first().icon, controls::MsgIcon::Critical);
        EXPECT_EQ(button(*form), "Uninstall(&U)");
        InstallFixture::setValues(values);
    }
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(InstallFixture::values(), values);
    EXPECT_EQ(treeListing(work()) + treeListing(home()), before);
    EXPECT_TRUE(classRegistered("Dossara.DossaraConnector"));
}

TEST_F(UninstallerTest, ValuesThatCouldReachOutsideTheInstallationAreRefused)
{
    install();
    const QString apps = win::SHGetSpecialFolderPath(win::CSIDL_PROGRAMS);
    TInstallInfo good;
    // planUninstall is called directly here: it returns "" and fills the plan when the values are
    // safe, and otherwise returns the reason.
    ASSERT_TRUE(ReadInstallInfo(&good));
    UninstallPlan plan;
    ASSERT_EQ(planUninstall(good, &plan), "");
    // Paths in the plan are canonical, and the install folder keeps its trailing '/'.
    EXPECT_EQ(plan.installFolder, QDir(fixture.programFolder).canonicalPath() + "/");
    EXPECT_EQ(plan.startMenuFolders, QStringList({QDir(apps).canonicalPath() + "/Dossara 1.0"}));
    testsupport::writeFile(work() + "outside/Dossara 1.0/x", "x");

    const struct
    {
        const char* value;
        QString text;
        const char* reason;
    } cases[] = {
        {"ProductCode", "", "ProductCode is empty"},
        {"ProductCode", "../outside/x", "not a plain name"},
        {"ProductCode", "..", "not a name"},
        {"ProductName", "", "ProductName is empty"},
        {"ProductName", "/..", "not a plain name"},
        {"ProductName", "a\\b", "not a plain name"},
        {"ProductVersion", "1.0/../..", "not a plain name"},
        {"ProductVersion", "", "ProductVersion is empty"},
        {"InstallPath", "", "InstallPath is empty"},
        {"InstallPath", "/", "root folder"},
        {"InstallPath", "//", "root folder"},
        {"InstallPath", "prog/", "not an absolute"},
        {"InstallPath", work() + "prog/../prog/", "not an absolute"},
        {"InstallPath", work() + "missing/", "not an existing folder"},
        {"InstallPath", work() + "prog/notes.txt", "not an existing folder"},
        {"StartMenuPath", "", "StartMenuPath is empty"},
        {"StartMenuPath", "/", "is not a folder named"},
        {"StartMenuPath", "/Dossara 1.0", "not in a programs folder"},
        {"StartMenuPath", work() + "outside", "is not a folder named"},
        {"StartMenuPath", work() + "outside/Dossara 1.0", "not in a programs folder"},
        {"StartMenuPath", apps + "/../../../work/outside/Dossara 1.0", "is not a folder named"},
        {"StartMenuPath", apps + "/Other 1.0", "is not a folder named"},
        {"StartMenuPath", apps + "/sub/Dossara 1.0", "not in a programs folder"},
    };
    for (const auto& c : cases) {
        TInstallInfo info = good;
        // The field is picked by key name; any other name falls through to StartMenuPath.
        QString* field = c.value == QLatin1String("ProductCode")      ? &info.ProductCode
                         : c.value == QLatin1String("ProductName")    ? &info.ProductName
                         : c.value == QLatin1String("ProductVersion") ? &info.ProductVersion
                         : c.value == QLatin1String("InstallPath")    ? &info.InstallPath
                                                                      : &info.StartMenuPath;
        *field = c.text;
        const QString reason = planUninstall(info, &plan);
        EXPECT_TRUE(reason.contains(c.reason))
            << c.value << "=" << c.text.toStdString() << ": " << reason.toStdString();
        // The plan is reused from the successful call above, so this also shows that a refusal
        // empties a plan that was already filled.
        EXPECT_TRUE(plan.installFolder.isEmpty() && plan.startMenuFolders.isEmpty());
    }

    // A programs folder that the user's shell-folder value moves to the root is no base for anything.
    win::HKEY key = 0;
    // A per-user shell-folder value of "/" moves the programs folder to the root; a start-menu
    // folder directly under it must still be refused.
    win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        win::KEY_ALL_ACCESS, &key);
    win::RegSetValueEx(key, "Programs", win::REG_SZ, QStringLiteral("/"));
    win::RegCloseKey(key);
    TInstallInfo atRoot = good;
    atRoot.StartMenuPath = "/Dossara 1.0";
    EXPECT_TRUE(planUninstall(atRoot, &plan).contains("not in a programs folder"));
}

// One library that regsvr32 cannot load must be named in the failures. The other steps still run,
// and the values stay so a second run can finish.
TEST_F(UninstallerTest, AFailedUnregistrationIsNamedAndKeepsTheValuesForAnotherRun)
{
    install();
    // A library that cannot be loaded: regsvr32 ends with its exit code 3.
    ASSERT_TRUE(QFile::remove(fixture.programFolder + "Dossara.dll"));
    testsupport::writeFile(fixture.programFolder + "Dossara.dll", "not a library");
    {
        MessageBoxAnswers answers;
        answers.answer(MsgResult::OK);
        auto form = newForm();
        click(*form);
        EXPECT_EQ(progress.last(), std::pair(QString("Uninstall finished, but these steps failed:"), 100));
        EXPECT_EQ(form->failures(),
                  QStringList({"Cancel the registration documents: Dossara.dll: regsvr32 ended with exit code 3",
                               "Delete the registry: the installation values were kept, so that the uninstall can "
                               "run again"}));
        // The note label shows the failures one per line.
        EXPECT_EQ(text(*form, "lblNote"), form->failures().join('\n'));
        EXPECT_EQ(button(*form), "Exit(&X)");
    }
    EXPECT_EQ(InstallFixture::values().size(), 5);
    // The step goes on past the failed library, so the other library is unregistered.
    EXPECT_FALSE(classRegistered("DossaraPane.ucLibraryPane")); // the other library was unregistered
    EXPECT_FALSE(exists(fixture.programFolder + "Dossara.dll"));
    EXPECT_FALSE(exists(fixture.startMenuFolder));

    // Run again: nothing is left to unregister, and the values go.
    progress.clear();
    MessageBoxAnswers answers;
    answers.answer(MsgResult::OK);
    auto form = newForm();
    click(*form);
    EXPECT_EQ(progress.last(), std::pair(QString("Uninstalled successfully."), 100));
    EXPECT_TRUE(InstallFixture::values().isEmpty());
}

TEST_F(UninstallerTest, WithoutRegsvr32EveryLibraryIsNamed)
{
    install();
    MessageBoxAnswers answers;
    answers.answer(MsgResult::OK);
    ASSERT_TRUE(QFile::remove(fixture.programFolder + "regsvr32.exe"));
    auto form = newForm();
    click(*form);
    // Expects three failure lines, with the two libraries' lines first.
    ASSERT_EQ(form->failures().size(), 3);
    EXPECT_TRUE(form->failures()[0].startsWith("Cancel the registration documents: Dossara.dll: "));
    EXPECT_TRUE(form->failures()[0].contains("regsvr32.exe could not be started: no such file"));
    EXPECT_TRUE(form->failures()[1].startsWith("Cancel the registration documents: DossaraPane.ocx: "));
    EXPECT_EQ(InstallFixture::values().size(), 5);
    EXPECT_TRUE(classRegistered("Dossara.DossaraConnector"));
}

// The tree holds a read-only file, a folder without write permission, a hidden file and links to a
// folder, to a file and to nowhere. The whole tree must go while the link targets stay.
TEST_F(UninstallerTest, DeleteFolderTree)
{
    const QString tree = work() + "tree";
    testsupport::writeFile(tree + "/read-only.txt", "x");
    QFile::setPermissions(tree + "/read-only.txt", QFile::ReadOwner);
    testsupport::writeFile(tree + "/sub/deeper/file", "x");
    testsupport::writeFile(tree + "/.hidden", "x");
    QFile::setPermissions(tree + "/sub", QFile::ReadOwner | QFile::ExeOwner);
    const QString target = work() + "target";
    testsupport::writeFile(target + "/precious", "x");
    ASSERT_TRUE(QFile::link(target, tree + "/sub/link-to-folder"));
    ASSERT_TRUE(QFile::link(target + "/precious", tree + "/link-to-file"));
    ASSERT_TRUE(QFile::link(work() + "nowhere", tree + "/dangling"));
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(testsupport::readFile(target + "/precious"), "x");

    // A link given as the folder goes itself.
    ASSERT_TRUE(QFile::link(target, work() + "folder-link"));
    // A link given as the folder goes itself, and the folder it points to is left alone.
    EXPECT_TRUE(DeleteFolderTree(work() + "folder-link"));
    EXPECT_FALSE(exists(work() + "folder-link"));
    EXPECT_TRUE(exists(target + "/precious"));

    // Empty, root, relative and missing paths and a plain file are all refused with false.
    for (const QString& refused :
         {QString(), QString("/"), QString("relative"), work() + "missing", target + "/precious"})
        EXPECT_FALSE(DeleteFolderTree(refused)) << refused.toStdString();
    EXPECT_TRUE(exists(target + "/precious"));
}

TEST_F(UninstallerTest, TheWebAddressOpensWithTheDesktopsOpener)
{
    const QString opener = work() + "opener.sh";
    // The opener writes its arguments to a .part file and renames it, so the wait below never
    // reads a half-written list.
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\"; mv \"$0.part\" \"$0.args\"\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::ScopedEnv env("WIN_SHELL_OPENER", QFile::encodeName(opener));
    auto form = newForm();
    auto* address = form->findChild<QLabel*>("lblWebAddress");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(address, Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    // The opener runs as a separate process; waits up to 10 s for its output.
    while (!QFile::exists(opener + ".args") && clock.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_EQ(testsupport::readFile(opener + ".args"), address->text().toUtf8() + "\n");
    EXPECT_TRUE(address->text().startsWith("http://"));
}

TEST_F(UninstallerTest, TheProgramOpensItsWindowWithItsOwnTexts)
{
    // The window is found over the session bus, so without a bus the test fails here at once.
    ASSERT_TRUE(testsupport::sessionBusReachable());
    install();
    const QString program = DOSSARA_BIN_DIR "/Uninstall.exe";
    QProcess uninstall;
    uninstall.setProcessChannelMode(QProcess::ForwardedChannels);
    uninstall.start(program, {});
    ASSERT_TRUE(uninstall.waitForStarted());
    win::HWND window = 0;
    QElapsedTimer clock;
    clock.start();
    while (window == 0 && uninstall.state() == QProcess::Running && clock.elapsed() < 60000) {
        window = win::FindWindow("TUninstallForm", QString());
        if (window == 0)
            uninstall.waitForFinished(50);
    }
    ASSERT_NE(window, 0u) << "no uninstaller window";
    EXPECT_EQ(win::GetWindowText(window), "Uninstall Dossara 1.0");
    // WM_CLOSE must be answered within 30 s, and the program must then exit with code 0.
    EXPECT_EQ(win::SendMessageTimeout(window, win::WM_CLOSE, 0, 0, win::SMTO_ABORTIFHUNG, 30000, nullptr), 1);
    EXPECT_TRUE(uninstall.waitForFinished(30000));
    EXPECT_EQ(uninstall.exitCode(), 0);
    EXPECT_EQ(InstallFixture::values().size(), 5); // closing the window uninstalls nothing
}

TEST_F(UninstallerTest, TheWindowShowsEveryTextWhole)
{
    // Texts are checked both in the finished state shown without values and in the installed
    // state.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed)
            install();
        const auto form = newForm();
        form->show();
        EXPECT_EQ(testsupport::cutTexts(form.get()), QStringList());
        EXPECT_EQ(testsupport::undrawnTexts(form.get()), QStringList());
    }
}
