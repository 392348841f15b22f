/*
 * Provides the uninstaller's window. It builds a fixed layout, reads the installation values when
 * created, and on a press of its button runs the whole uninstall on the GUI thread. A press first
 * checks the plan, asks for confirmation and closes open Office windows. Only then do the steps
 * run in order: start, unregister the libraries, delete the registry values, delete the files,
 * remove the Start-menu folders, finish. Each step reports through ShowProgress and adds its
 * failures to m_failures instead of stopping, and StepFinish shows what failed. FFinished turns
 * the button from uninstall into close, and m_busy keeps a press from re-entering a run.
 */
#include "TUninstallForm.h"

#include "UninstallSettings.h"
#include "UninstallTools_U.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/ProgressBar.h"
#include "controls/PushButton.h"
#include "win/Process.h"
#include "win/Registry.h"
#include "win/Resources.h"
#include "win/ShellExecute.h"
#include "win/Windows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every caption and message comes from the string resources by number.
QString str(int id)
{
    return win::LoadResString(id);
}

constexpr int kLogo = 1;

// The library files that regsvr32 unregisters before they are deleted.
const QStringList kLibraries = {QStringLiteral("Dossara.dll"), QStringLiteral("DossaraPane.ocx")};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QList<win::HWND> windowsOfClass(const QString& windowClass)
{
    QList<win::HWND> found;
    // The loop also stops when a handle comes back that was already found, so an enumeration that
    // returns to an earlier window cannot loop forever.
    for (win::HWND h = win::FindWindowEx(0, 0, windowClass, QString()); h != 0 && !found.contains(h);
         h = win::FindWindowEx(0, h, windowClass, QString()))
        found << h;
    return found;
}

bool anyWindowOf(const QStringList& classes)
{
    for (const QString& c : classes) {
        if (win::FindWindow(c, QString()) != 0)
            return true;
    }
    return false;
}

} // namespace

const QStringList& TUninstallForm::officeWindowClasses()
{
    // Built once on first call; CloseOfficeWindows closes the classes in this order.
    static const QStringList classes = {QStringLiteral("XLMAIN"), QStringLiteral("OpusApp"),
                                        QStringLiteral("PPTFrameClass"), QStringLiteral("PP12FrameClass"),
                                        QStringLiteral("PP11FrameClass")};
    return classes;
}

TUninstallForm::TUninstallForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("UninstallForm"));
    // The child geometry assumes this fixed width of 609. For example, the logo sits at 609 - 16 -
    // 48 = 545 and the button at 609 - 12 - 120 = 477, each with a right margin.
    setFixedSize(609, 256);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 609, 64);
    Panel1->setAutoFillBackground(true);
    QPalette cream = Panel1->palette();
    cream.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    Panel1->setPalette(cream);
    lblUninstall = new controls::Label(Panel1, QStringLiteral("lblUninstall"));
    lblUninstall->setGeometry(16, 10, 480, 18);
    QFont bold = lblUninstall->font();
    bold.setBold(true);
    lblUninstall->setFont(bold);
    lblUninstallDesc = new controls::Label(Panel1, QStringLiteral("lblUninstallDesc"));
    lblUninstallDesc->setGeometry(32, 34, 480, 18);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(609 - 16 - 48, 8, 48, 48);
    Image1->setPixmap(
        QPixmap::fromImage(win::LoadResPicture(kLogo)).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // The panel takes no input of its own; its labels look enabled or disabled as the steps set them.
    FlatPanel2 = new QFrame(this);
    FlatPanel2->setObjectName(QStringLiteral("FlatPanel2"));
    FlatPanel2->setFrameShape(QFrame::StyledPanel);
    FlatPanel2->setGeometry(12, 76, 585, 118);
    FlatPanel2->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblStepName = new controls::Label(FlatPanel2, QStringLiteral("lblStepName"));
    lblStepName->setGeometry(12, 10, 561, 18);
    ProgressBar1 = new controls::ProgressBar(FlatPanel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(12, 34, 561, 18);
    ProgressBar1->setMax(100);
    lblNote = new controls::Label(FlatPanel2, QStringLiteral("lblNote"));
    lblNote->setGeometry(12, 60, 561, 52);
    lblNote->setWordWrap(true);

    btnUninstall = new controls::PushButton(this, QStringLiteral("btnUninstall"));
    btnUninstall->setGeometry(609 - 12 - 120, 208, 120, 30);
    btnUninstall->setFlat(true);
    // A run's failures are collected in m_failures, so the catch only keeps exceptions from
    // leaving the Qt slot.
    connect(btnUninstall, &QPushButton::clicked, this, [this] {
        try {
            btnUninstallClick();
        } catch (...) {
            // Nothing may leave a button's handler; the steps name their own failures.
        }
    });

    lblWebAddress = new controls::Label(this, QStringLiteral("lblWebAddress"));
    lblWebAddress->setGeometry(12, 214, 220, 18);
    lblWebAddress->setWordWrap(false);
    lblWebAddress->setText(QString::fromLatin1(uninstall_settings::kWebAddress));
    lblWebAddress->setCursor(Qt::PointingHandCursor);
    // Only this label is filtered; eventFilter turns its left-button release into a click.
    lblWebAddress->installEventFilter(this);
    lblWebAddress2 = new controls::Label(this, QStringLiteral("lblWebAddress2"));
    lblWebAddress2->setGeometry(240, 214, 230, 18);
    lblWebAddress2->setWordWrap(false);
    lblWebAddress2->setText(QString::fromLatin1(uninstall_settings::kSupportAddress));
    lblWebAddress2->setCursor(Qt::PointingHandCursor);
    Label3 = new controls::Label(this, QStringLiteral("Label3"));
    Label3->setGeometry(240, 196, 120, 18);
    Label3->setText(QStringLiteral("网站支持"));
    lblWebSupport = new controls::Label(this, QStringLiteral("lblWebSupport"));
    lblWebSupport->setGeometry(360, 196, 120, 18);
    lblWebSupport->setText(QStringLiteral("网站支持"));

    // FormCreate runs before the window is registered and centred, because the captions depend on
    // the values it reads.
    FormCreate();
    win::registerWindow(this, QStringLiteral("TUninstallForm"));
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TUninstallForm::FormCreate()
{
    // With nothing installed, the bar shows full and FFinished is set, so the button only closes
    // the window.
    const bool installed = ReadInstallInfo(&m_info);
    ProgressBar1->setValue(installed ? 0 : 100);
    FFinished = !installed;
    LoadCaptions();
}

QString TUninstallForm::caption() const
{
    // The title is resource 1 followed by "<ProductName> <ProductVersion>"; both parts are empty
    // when nothing was read.
    return str(1) + m_info.ProductName + QLatin1Char(' ') + m_info.ProductVersion;
}

void TUninstallForm::LoadCaptions()
{
    setWindowTitle(caption());
    lblUninstall->setText(str(2));
    lblUninstallDesc->setText(str(3));
    lblNote->setText(str(4));
    lblWebSupport->clear();
    // The step label and the button caption follow FFinished: 18 and 17 when finished, otherwise 7
    // and 6.
    lblStepName->setText(str(FFinished ? 18 : 7));
    btnUninstall->setCaption(str(FFinished ? 17 : 6));
}

void TUninstallForm::ShowProgress(const QString& text, int percent)
{
    if (lblStepName->isHidden()) {
        lblStepName->show();
        ProgressBar1->show();
    }
    lblStepName->setText(text);
    ProgressBar1->setValue(percent);
    // repaint draws now, because the steps run without returning to the event loop and would
    // otherwise show only their last state. The signal lets a listener, such as a test, record
    // each step.
    repaint();
    emit progressShown(text, percent);
}

bool TUninstallForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblWebAddress && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblWebAddressClick();
        // Returning true consumes the release so the label does nothing else with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TUninstallForm::lblWebAddressClick()
{
    // The label's own text is handed to the shell to open.
    win::ShellExecute(QStringLiteral("open"), lblWebAddress->text(), QString(), QString(), win::SW_SHOWNORMAL);
}

void TUninstallForm::btnUninstallClick()
{
    // CloseOfficeWindows pumps events, so a second press can arrive during a run; this guard drops
    // it.
    if (m_busy)
        return;
    if (FFinished) {
        close();
        return;
    }
    // Nothing is asked or touched while the values could lead the steps outside what was installed.
    const QString unsafe = planUninstall(m_info, &m_plan);
    if (!unsafe.isEmpty()) {
        // Message 19 is followed by the reason planUninstall gave and a final full stop.
        controls::MsgBox(str(19) + unsafe + QLatin1Char('.'), controls::MsgButtons::OK, caption(),
                         controls::MsgIcon::Critical);
        return;
    }
    if (controls::MsgBox(str(14), controls::MsgButtons::OKCancel, caption(), controls::MsgIcon::Question) !=
        controls::MsgResult::OK)
        return;
    // The button is off only while Office windows close. It is turned on again so the user can
    // press once more after a cancel or a window that would not close.
    m_busy = true;
    btnUninstall->setEnabled(false);
    const bool closed = CloseOfficeWindows();
    btnUninstall->setEnabled(true);
    m_busy = false;
    if (!closed)
        return;
    m_busy = true;
    // Failures from an earlier run that stopped before the steps are cleared before the steps
    // begin.
    m_failures.clear();
    m_unregisterFailed = false;
    // All steps always run in this order. Only StepDeleteRegistry depends on an earlier result,
    // m_unregisterFailed.
    StepStart();
    StepUnregister();
    StepDeleteRegistry();
    StepDeleteFiles();
    StepRemoveStartMenu();
    StepFinish();
    m_busy = false;
}

bool TUninstallForm::CloseOfficeWindows()
{
    const QStringList& classes = officeWindowClasses();
    // With no window of any class open, nothing is asked.
    if (!anyWindowOf(classes))
        return true;
    if (controls::MsgBox(str(15), controls::MsgButtons::OKCancel, caption(), controls::MsgIcon::Information) !=
        controls::MsgResult::OK)
        return false;
    // Office may refuse (its user keeps a document) or hang: each class gets a few rounds, each message a time-out.
    for (const QString& windowClass : classes) {
        for (int round = 0; round < m_bounds.rounds; ++round) {
            const QList<win::HWND> windows = windowsOfClass(windowClass);
            if (windows.isEmpty())
                break;
            for (const win::HWND h : windows)
                win::SendMessageTimeout(h, win::WM_CLOSE, 0, 0, win::SMTO_ABORTIFHUNG, m_bounds.closeTimeoutMs,
                                        nullptr);
            // The windows go once their applications act on it (Word may open an idle window of the same class
            // in place of a document's, which the next round closes).
            const QDeadlineTimer settle(m_bounds.settleMs);
            while (!settle.hasExpired()) {
                const QList<win::HWND> left = windowsOfClass(windowClass);
                // The wait ends once none of the windows sent WM_CLOSE remain, or when settleMs
                // runs out. Events are processed meanwhile so the window stays responsive.
                if (std::none_of(windows.begin(), windows.end(), [&](win::HWND h) { return left.contains(h); }))
                    break;
                QCoreApplication::processEvents();
                QThread::msleep(50);
            }
        }
    }
    // The outcome is decided by a fresh check after every class. A window that refused, such as a
    // workbook whose close is cancelled, makes this false and the uninstall steps do not run.
    return !anyWindowOf(classes);
}

void TUninstallForm::fail(int step, const QString& what)
{
    // Each failure line reads "<step title>: <what>", with the title taken from the step's
    // resource number.
    m_failures << str(step) + QStringLiteral(": ") + what;
}

void TUninstallForm::StepStart()
{
    lblStepName->setEnabled(true);
    ShowProgress(str(8), 10);
    // The button stays off until StepFinish turns it on again.
    btnUninstall->setEnabled(false);
}

void TUninstallForm::StepUnregister()
{
    ShowProgress(str(9), 20);
    // The program folder's own regsvr32, by its full path: nothing found on a search path runs.
    const QString regsvr32 = m_plan.installFolder + QStringLiteral("regsvr32.exe");
    for (const QString& name : kLibraries) {
        const QString library = m_plan.installFolder + name;
        struct stat st = {};
        // lstat treats a dangling link as present. Only a missing name is skipped; any other stat
        // error still lets regsvr32 try.
        if (::lstat(QFile::encodeName(library).constData(), &st) != 0 && errno == ENOENT)
            continue; // nothing left to unregister
        win::StartOptions options;
        options.hidden = true;
        options.waitMs = kUnregisterWaitMs;
        const win::StartResult r =
            win::StartProgram(regsvr32, {QStringLiteral("/s"), QStringLiteral("/u"), library}, options);
        if (r.succeeded())
            continue;
        m_unregisterFailed = true;
        // The error text, when there is one, is preferred; otherwise the exit code is shown, as in
        // "<name>: regsvr32 ended with exit code 3".
        fail(9, r.errorText.isEmpty() ? QStringLiteral("%1: regsvr32 ended with exit code %2").arg(name).arg(r.exitCode)
                                      : QStringLiteral("%1: %2").arg(name, r.errorText));
    }
}

void TUninstallForm::StepDeleteRegistry()
{
    ShowProgress(str(10), 40);
    // Keeping the values lets ReadInstallInfo succeed next time, so the window can offer the
    // uninstall again.
    if (m_unregisterFailed) {
        fail(10, QStringLiteral("the installation values were kept, so that the uninstall can run again"));
        return;
    }
    win::HKEY key = 0;
    const long opened = win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kInstallKey, win::KEY_ALL_ACCESS, &key);
    if (opened != win::ERROR_SUCCESS) {
        fail(10, QStringLiteral("the installation key could not be opened (error %1)").arg(opened));
        return;
    }
    // Only the values are deleted; the key itself stays. A value that is already gone counts as
    // deleted.
    for (const QString& value : kInstallValues) {
        const long rc = win::RegDeleteValue(key, value);
        if (rc != win::ERROR_SUCCESS && rc != win::ERROR_FILE_NOT_FOUND)
            fail(10, QStringLiteral("%1 (error %2)").arg(value).arg(rc));
    }
    win::RegCloseKey(key);
}

void TUninstallForm::StepDeleteFiles()
{
    ShowProgress(str(11), 60);
    // The first name is the launcher, "<ProductCode>.exe". planUninstall has already checked that
    // ProductCode contains no separator, so this name stays inside the program folder.
    const QStringList names = {m_info.ProductCode + QStringLiteral(".exe"),
                               QStringLiteral("Royale.cts"),
                               QStringLiteral("Deploy.exe"),
                               QStringLiteral("Sheetcase.exe"),
                               QStringLiteral("Docucase.exe"),
                               QStringLiteral("Slidecase.exe"),
                               QStringLiteral("Dossara.dll"),
                               QStringLiteral("DossaraPane.ocx")};
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(m_plan.installFolder + name);
        struct stat st = {};
        // A missing file counts as already deleted; only other stat errors are reported.
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                fail(11, QStringLiteral("%1: %2").arg(name, systemError(errno)));
            continue;
        }
        // A folder with one of these names is reported and left in place.
        if (S_ISDIR(st.st_mode)) {
            fail(11, QStringLiteral("%1: a folder, not a file").arg(name));
            continue;
        }
        // A link goes itself; what it points to stays.
        if (::unlink(path.constData()) != 0)
            fail(11, QStringLiteral("%1: %2").arg(name, systemError(errno)));
    }
}

void TUninstallForm::StepRemoveStartMenu()
{
    ShowProgress(str(12), 80);
    for (const QString& folder : m_plan.startMenuFolders) {
        struct stat st = {};
        // A folder that is not there is skipped without a failure.
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
            continue; // not there (any more)
        if (!DeleteFolderTree(folder))
            fail(12, QStringLiteral("%1 could not be removed completely").arg(folder));
    }
}

void TUninstallForm::StepFinish()
{
    // The final title depends on whether anything failed. With failures, the note is replaced by
    // one failure per line.
    if (m_failures.isEmpty()) {
        ShowProgress(str(13), 100);
    } else {
        ShowProgress(str(20), 100);
        lblNote->setText(m_failures.join(QLatin1Char('\n')));
    }
    btnUninstall->setCaption(str(17));
    btnUninstall->setEnabled(true);
    // From now on, a press of the button closes the window.
    FFinished = true;
}
