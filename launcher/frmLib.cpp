/*
 * Dialog for adding or editing one library of the configuration, with a local tab and an FTP tab
 * filled from the same record. DoAdd and DoModify fill the fields, show the dialog modally and,
 * only when btnOK_Click validated the selected tab and set m_result, copy that tab into a library
 * record in the configuration's list. The record is then stored by a plain save or, when the lock
 * password changes, by a lock walk through LockChange; when that fails the list is put back as it
 * was. Button handlers run inside win::guard, so an exception ends only that handler.
 */
#include "frmLib.h"

#include "CFtp.h"
#include "ConfigText.h"
#include "LockChange.h"
#include "Logging.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/FolderBrowser.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/RadioButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace {

// Layout in twips: labels and fields form rows 420 apart, starting 180 below the page top.
constexpr int kLabelLeft = 120;
constexpr int kFieldLeft = 1680;
constexpr int kRowTop = 180;
constexpr int kRowStep = 420;

// Example: row 2 lies at 180 + 2 * 420 = 1020 twips.
int rowTop(int row)
{
    return kRowTop + row * kRowStep;
}

} // namespace

frmLib::frmLib(TConfigBO& configBO, launcher::LockChange& lockChange)
    : controls::Form(QStringLiteral("frmLib")), m_config(configBO), m_lockChange(lockChange)
{
    setClientSizeTwips(5850, 5265);
    setStartPosition(StartPosition::Manual);

    TabControl2 = new controls::TabControl(this, QStringLiteral("TabControl2"));
    controls::place(TabControl2, 120, 120, 5610, 4455);
    // Two empty items give the local page index 0 and the FTP page index 1; their captions come
    // from LoadCaptions.
    TabControl2->addItem(QString());
    TabControl2->addItem(QString());
    QWidget* local = TabControl2->page(0);
    QWidget* ftp = TabControl2->page(1);

    auto label = [](QWidget* page, const QString& name, int row) {
        auto* l = new controls::Label(page, name);
        controls::place(l, kLabelLeft, rowTop(row) + 45, 1500, 240);
        return l;
    };
    // Fields default to 3600 twips wide; rows with a button beside the field pass a narrower
    // width.
    auto edit = [](QWidget* page, const QString& name, int row, int width = 3600) {
        auto* e = new controls::Edit(page, name);
        controls::place(e, kFieldLeft, rowTop(row), width, 300);
        return e;
    };
    // Each Yes/No pair has a parent of its own, so that the pairs do not exclude each other.
    auto pair = [](QWidget* page, const QString& yes, const QString& no, int row) {
        auto* box = new QWidget(page);
        box->setObjectName(yes + QStringLiteral("_pair"));
        controls::place(box, kFieldLeft, rowTop(row), 2400, 300);
        auto* y = new controls::RadioButton(box, yes);
        controls::place(y, 0, 30, 960, 240);
        auto* n = new controls::RadioButton(box, no);
        controls::place(n, 1080, 30, 960, 240);
        return std::pair{y, n};
    };

    lblLocalLibName = label(local, QStringLiteral("lblLocalLibName"), 0);
    edtLocalLibName = edit(local, QStringLiteral("edtLocalLibName"), 0);
    lblLocalRootFolder = label(local, QStringLiteral("lblLocalRootFolder"), 1);
    edtLocalRootFolder = edit(local, QStringLiteral("edtLocalRootFolder"), 1, 3120);
    btnLocalRootFolder = new controls::PushButton(local, QStringLiteral("btnLocalRootFolder"));
    controls::place(btnLocalRootFolder, kFieldLeft + 3180, rowTop(1), 420, 300);
    lblLocalReadonly = label(local, QStringLiteral("lblLocalReadonly"), 2);
    std::tie(rbLocalReadonlyYes, rbLocalReadonlyNo) =
        pair(local, QStringLiteral("rbLocalReadonlyYes"), QStringLiteral("rbLocalReadonlyNo"), 2);
    lblLocalLock = label(local, QStringLiteral("lblLocalLock"), 3);
    std::tie(rbLocalLockYes, rbLocalLockNo) =
        pair(local, QStringLiteral("rbLocalLockYes"), QStringLiteral("rbLocalLockNo"), 3);
    lblLocalLockPassword = label(local, QStringLiteral("lblLocalLockPassword"), 4);
    edtLocalLockPassword = edit(local, QStringLiteral("edtLocalLockPassword"), 4);
    lblLocalConfirmPassword = label(local, QStringLiteral("lblLocalConfirmPassword"), 5);
    edtLocalConfirmPassword = edit(local, QStringLiteral("edtLocalConfirmPassword"), 5);

    lblFtpLibName = label(ftp, QStringLiteral("lblFtpLibName"), 0);
    edtFtpLibName = edit(ftp, QStringLiteral("edtFtpLibName"), 0);
    lblFtpServer = label(ftp, QStringLiteral("lblFtpServer"), 1);
    edtFtpServer = edit(ftp, QStringLiteral("edtFtpServer"), 1, 2520);
    btnTestFtp = new controls::PushButton(ftp, QStringLiteral("btnTestFtp"));
    controls::place(btnTestFtp, kFieldLeft + 2580, rowTop(1), 1020, 300);
    lblFtpUser = label(ftp, QStringLiteral("lblFtpUser"), 2);
    edtFtpUser = edit(ftp, QStringLiteral("edtFtpUser"), 2);
    lblFtpPassword = label(ftp, QStringLiteral("lblFtpPassword"), 3);
    edtFtpPassword = edit(ftp, QStringLiteral("edtFtpPassword"), 3);
    lblFtpRootFolder = label(ftp, QStringLiteral("lblFtpRootFolder"), 4);
    edtFtpRootFolder = edit(ftp, QStringLiteral("edtFtpRootFolder"), 4);
    lblFtpReadonly = label(ftp, QStringLiteral("lblFtpReadonly"), 5);
    std::tie(rbFtpReadonlyYes, rbFtpReadonlyNo) =
        pair(ftp, QStringLiteral("rbFtpReadonlyYes"), QStringLiteral("rbFtpReadonlyNo"), 5);
    lblFtpLock = label(ftp, QStringLiteral("lblFtpLock"), 6);
    std::tie(rbFtpLockYes, rbFtpLockNo) = pair(ftp, QStringLiteral("rbFtpLockYes"), QStringLiteral("rbFtpLockNo"), 6);
    lblFtpLockPassword = label(ftp, QStringLiteral("lblFtpLockPassword"), 7);
    edtFtpLockPassword = edit(ftp, QStringLiteral("edtFtpLockPassword"), 7);
    lblFtpConfirmPassword = label(ftp, QStringLiteral("lblFtpConfirmPassword"), 8);
    edtFtpConfirmPassword = edit(ftp, QStringLiteral("edtFtpConfirmPassword"), 8);
    // Every password-like field, the FTP login password included, echoes '*'.
    for (controls::Edit* secret :
         {edtLocalLockPassword, edtLocalConfirmPassword, edtFtpPassword, edtFtpLockPassword, edtFtpConfirmPassword})
        secret->setPasswordChar(QLatin1Char('*'));

    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    controls::place(btnOK, 3480, 4740, 975, 375);
    btnOK->setDefault(true);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 4620, 4740, 975, 375);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { win::guard(launcher::lcLauncher(), "frmLib", launcher::kHandlerStops, [&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmLib", launcher::kHandlerStops, [&] { btnCancel_Click(); });
    });
    connect(btnLocalRootFolder, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmLib", launcher::kHandlerStops, [&] { btnLocalRootFolder_Click(); });
    });
    connect(btnTestFtp, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmLib", launcher::kHandlerStops, [&] { btnTestFtp_Click(); });
    });
    // Both buttons of each pair are connected, as either one's toggle may change the lock state.
    for (controls::RadioButton* lock : {rbLocalLockYes, rbLocalLockNo})
        connect(lock, &QRadioButton::toggled, this, [this] { UpdateLocalLock(); });
    for (controls::RadioButton* lock : {rbFtpLockYes, rbFtpLockNo})
        connect(lock, &QRadioButton::toggled, this, [this] { UpdateFtpLock(); });

    LoadCaptions();
}

// Captions come from the message table by number; texts 1226 and 1227 serve all four Yes/No pairs,
// and one number serves each label kind on both tabs.
void frmLib::LoadCaptions()
{
    setCaption(LoadResString(1511));
    TabControl2->setItemCaption(0, LoadResString(1512));
    TabControl2->setItemCaption(1, LoadResString(1513));
    for (controls::Label* name : {lblLocalLibName, lblFtpLibName})
        name->setCaption(LoadResString(1520));
    lblLocalRootFolder->setCaption(LoadResString(1516));
    btnLocalRootFolder->setCaption(QStringLiteral(".."));
    for (controls::Label* readOnly : {lblLocalReadonly, lblFtpReadonly})
        readOnly->setCaption(LoadResString(1525));
    for (controls::Label* lock : {lblLocalLock, lblFtpLock})
        lock->setCaption(LoadResString(1517));
    for (controls::RadioButton* yes : {rbLocalReadonlyYes, rbLocalLockYes, rbFtpReadonlyYes, rbFtpLockYes})
        yes->setCaption(LoadResString(1226));
    for (controls::RadioButton* no : {rbLocalReadonlyNo, rbLocalLockNo, rbFtpReadonlyNo, rbFtpLockNo})
        no->setCaption(LoadResString(1227));
    for (controls::Label* password : {lblLocalLockPassword, lblFtpLockPassword})
        password->setCaption(LoadResString(1518));
    for (controls::Label* confirm : {lblLocalConfirmPassword, lblFtpConfirmPassword})
        confirm->setCaption(LoadResString(1519));
    lblFtpServer->setCaption(LoadResString(1521));
    btnTestFtp->setCaption(LoadResString(1531));
    lblFtpUser->setCaption(LoadResString(1522));
    lblFtpPassword->setCaption(LoadResString(1523));
    lblFtpRootFolder->setCaption(LoadResString(1524));
    btnOK->setCaption(LoadResString(1101));
    btnCancel->setCaption(LoadResString(1102));
}

// Brings the fields to their state for a new library: local tab selected, no lock on either tab,
// local read-write and FTP read-only, and the root folder, FTP and password fields cleared; the
// name fields keep their text. m_result is reset so that closing without OK changes nothing.
void frmLib::ResetLibFields()
{
    TabControl2->setSelectedItem(0);
    edtLocalRootFolder->clear();
    rbLocalLockNo->setChecked(true);
    rbLocalReadonlyNo->setChecked(true);
    for (controls::Edit* e : {edtLocalLockPassword, edtLocalConfirmPassword})
        e->clear();
    for (controls::Edit* e :
         {edtFtpServer, edtFtpUser, edtFtpPassword, edtFtpRootFolder, edtFtpLockPassword, edtFtpConfirmPassword})
        e->clear();
    rbFtpLockNo->setChecked(true);
    rbFtpReadonlyYes->setChecked(true);
    const auto config = m_config.getConfigVO();
    // The FTP tab shows only when the configuration allows FTP, and the local lock can be chosen
    // only when it allows encryption.
    TabControl2->setItemVisible(1, config->isFtp());
    rbLocalLockYes->setEnabled(config->isCrypt());
    m_result = false;
}

// The lock password and its confirmation are usable only while Yes is checked in the lock pair.
void frmLib::UpdateLocalLock()
{
    const bool on = rbLocalLockYes->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblLocalLockPassword, edtLocalLockPassword,
                                                      lblLocalConfirmPassword, edtLocalConfirmPassword})
        w->setEnabled(on);
}

void frmLib::UpdateFtpLock()
{
    const bool on = rbFtpLockYes->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblFtpLockPassword, edtFtpLockPassword, lblFtpConfirmPassword,
                                                      edtFtpConfirmPassword})
        w->setEnabled(on);
}

// Puts the dialog's top-left corner at the caller's top-right frame corner; with no caller the
// position stays as it is.
void frmLib::placeBeside(QWidget* caller)
{
    if (!caller)
        return;
    const QRect frame = caller->frameGeometry();
    move(frame.x() + frame.width(), frame.y());
}

bool frmLib::isFtpTab() const
{
    return TabControl2->selectedItem() == 1;
}

void frmLib::say(const QString& text)
{
    controls::MsgBox(text, controls::MsgButtons::OK, m_config.getCaption());
}

// Returns true only when the new library was appended and stored.
bool frmLib::DoAdd(QWidget* caller)
{
    placeBeside(caller);
    ResetLibFields();
    UpdateLocalLock();
    UpdateFtpLock();
    // Nothing changes when the dialog is closed without OK or OK was not accepted.
    if (!showModal() || !m_result)
        return false;

    const auto config = m_config.getConfigVO();
    auto lib = std::make_shared<TConfigLibVO>();
    FormToLib(*lib);
    // Kept so that the undo restores the current library together with the list.
    const qint16 previousIndex = config->libIndex();
    config->libList().append(lib);
    // The new library is last, so its 1-based number is the list size; with two libraries before,
    // it becomes number 3, which is also made current.
    const auto number = static_cast<qint16>(config->libList().size());
    config->setLibIndex(number);
    // A lock walk stores the record itself: with the old lock first, with the new one once every document
    // carries it.
    const bool done =
        lib->isEncrypted() && !lib->openPassword().isEmpty() ? runWalk(number, QString(), lib->openPassword()) : save();
    // On failure the appended record is removed and the previous current library restored.
    return keepOrUndo(done, [&] {
        config->libList().removeLast();
        config->setLibIndex(previousIndex);
    });
}

// libNumber is 1-based; a number out of range returns false without showing the dialog.
bool frmLib::DoModify(qint16 libNumber, QWidget* caller)
{
    TConfigBO& configBO = m_config;
    const auto config = configBO.getConfigVO();
    if (libNumber < 1 || libNumber > config->libList().size())
        return false;
    const auto original = config->libList()[libNumber - 1];
    placeBeside(caller);
    ResetLibFields();
    edtLocalLibName->setText(original->name());
    edtFtpLibName->setText(original->name());
    // The tab of the record's kind is selected and only its fields are filled; the name goes into
    // both tabs so that switching tabs keeps it.
    if (original->isFtp()) {
        TabControl2->setSelectedItem(1);
        edtFtpServer->setText(original->ftpServer());
        edtFtpUser->setText(original->ftpUser());
        edtFtpPassword->setText(original->ftpPassword());
        edtFtpRootFolder->setText(original->rootFolder());
        edtFtpLockPassword->setText(original->openPassword());
        edtFtpConfirmPassword->setText(original->openPassword());
        (original->isEncrypted() ? rbFtpLockYes : rbFtpLockNo)->setChecked(true);
        (original->isReadOnly() ? rbFtpReadonlyYes : rbFtpReadonlyNo)->setChecked(true);
    } else {
        edtLocalRootFolder->setText(original->rootFolder());
        edtLocalLockPassword->setText(original->openPassword());
        edtLocalConfirmPassword->setText(original->openPassword());
        (original->isEncrypted() ? rbLocalLockYes : rbLocalLockNo)->setChecked(true);
        (original->isReadOnly() ? rbLocalReadonlyYes : rbLocalReadonlyNo)->setChecked(true);
    }
    UpdateLocalLock();
    UpdateFtpLock();
    if (!showModal() || !m_result)
        return false;

    // The edit goes into a copy that takes the record's place; the record comes back when the edit fails.
    const auto edited = original->clone();
    FormToLib(*edited);
    config->libList()[libNumber - 1] = edited;
    // Only a changed lock password needs a walk; equal passwords, both empty included, just save.
    // Turning the lock off stores an empty password, so that too runs a walk, to an empty
    // password.
    const bool done = original->openPassword() == edited->openPassword()
                          ? save()
                          : runWalk(libNumber, original->openPassword(), edited->openPassword());
    // The original record is put back in its slot when the save or the walk fails.
    return keepOrUndo(done, [&] { config->libList()[libNumber - 1] = original; });
}

// Stores the whole configuration in memory; a failure shows message 2501 and returns false so that
// the caller undoes its change.
bool frmLib::save()
{
    try {
        m_config.saveConfigVO(m_config.getConfigVO());
        return true;
    } catch (const std::exception&) {
        say(LoadResString(2501));
        return false;
    }
}

// Runs undo only on failure and passes done through, so callers can return its result directly.
bool frmLib::keepOrUndo(bool done, const std::function<void()>& undo)
{
    if (!done)
        undo();
    return done;
}

// Copies only the selected tab into lib and ignores the other tab. Only the FTP branch sets the
// server, user and login password; a local library leaves them as lib held them.
void frmLib::FormToLib(TConfigLibVO& lib) const
{
    if (isFtpTab()) {
        lib.setName(edtFtpLibName->text());
        lib.setIsFtp(true);
        lib.setFtpServer(edtFtpServer->text());
        lib.setFtpUser(edtFtpUser->text());
        lib.setFtpPassword(edtFtpPassword->text());
        lib.setRootFolder(edtFtpRootFolder->text());
        lib.setIsEncrypted(rbFtpLockYes->isChecked());
        // An unlocked library stores an empty lock password whatever the field holds.
        lib.setOpenPassword(lib.isEncrypted() ? edtFtpLockPassword->text() : QString());
        lib.setIsReadOnly(rbFtpReadonlyYes->isChecked());
    } else {
        lib.setName(edtLocalLibName->text());
        lib.setIsFtp(false);
        lib.setRootFolder(edtLocalRootFolder->text());
        lib.setIsEncrypted(rbLocalLockYes->isChecked());
        lib.setOpenPassword(lib.isEncrypted() ? edtLocalLockPassword->text() : QString());
        lib.setIsReadOnly(rbLocalReadonlyYes->isChecked());
    }
}

bool frmLib::rootFolderAccepted()
{
    // An empty or not yet existing folder is accepted: the library shows nothing until the folder is there. Only
    // the file-system root is refused, however it is written: a walk from it would re-key every document of the
    // machine.
    const QString root = edtLocalRootFolder->text();
    if (root.trimmed().isEmpty())
        return true;
    // canonicalFilePath resolves links and relative parts but is empty for a path that does not
    // exist; then the cleaned, slash-separated text is checked instead, e.g. "C:\" typed becomes
    // "C:/".
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(root)) : canonical;
    if (QDir(path).isRoot()) {
        say(QStringLiteral("The root folder of the file system cannot hold a library."));
        return false;
    }
    return true;
}

// Checks each field that FormToLib would store from this tab for text the configuration cannot
// store; the first refusal is shown, its field gets the focus and the check stops.
bool frmLib::valuesStorable(bool ftp, bool locked)
{
    struct Field
    {
        int caption;
        controls::Edit* edit;
    };
    // The fields FormToLib stores from this tab; a lock password only when the library is locked.
    const std::vector<Field> fields =
        ftp ? std::vector<Field>{{1520, edtFtpLibName},    {1521, edtFtpServer},
                                 {1522, edtFtpUser},       {1523, edtFtpPassword},
                                 {1524, edtFtpRootFolder}, {1518, locked ? edtFtpLockPassword : nullptr}}
            : std::vector<Field>{{1520, edtLocalLibName},
                                 {1516, edtLocalRootFolder},
                                 {1518, locked ? edtLocalLockPassword : nullptr}};
    for (const Field& field : fields) {
        // A null edit stands for the lock password of an unlocked library, which is not stored and
        // so not checked.
        if (!field.edit)
            continue;
        QString caption = LoadResString(field.caption);
        // The label caption may end with a colon; the message names the field without it.
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        const QString refusal = configtext::unstorableFieldMessage(caption, field.edit->text());
        if (!refusal.isEmpty()) {
            say(refusal);
            field.edit->setFocus();
            return false;
        }
    }
    return true;
}

// Checks run in a fixed order, and the first failure shows its message and keeps the dialog open:
// name present, lock password present, confirmation equal, then the FTP server's domain or the
// local root folder, then storability. Only when all pass is m_result set and the dialog hidden,
// so DoAdd or DoModify go on.
void frmLib::btnOK_Click()
{
    const bool ftp = isFtpTab();
    const QString name = ftp ? edtFtpLibName->text() : edtLocalLibName->text();
    const bool locked = ftp ? rbFtpLockYes->isChecked() : rbLocalLockYes->isChecked();
    const QString password = ftp ? edtFtpLockPassword->text() : edtLocalLockPassword->text();
    const QString confirmation = ftp ? edtFtpConfirmPassword->text() : edtLocalConfirmPassword->text();
    if (name.isEmpty()) {
        say(LoadResString(1539));
        return;
    }
    if (locked && password.isEmpty()) {
        say(LoadResString(1535));
        return;
    }
    if (locked && confirmation != password) {
        say(LoadResString(1544));
        return;
    }
    // Only the FTP tab checks its server and only the local tab checks its root folder.
    if (ftp) {
        if (isReservedFtpServer(edtFtpServer->text())) {
            say(LoadResString(1541));
            return;
        }
    } else if (!rootFolderAccepted()) {
        return;
    }
    if (!valuesStorable(ftp, locked))
        return;
    m_result = true;
    hide();
}

// Hiding leaves m_result false, so the caller changes nothing.
void frmLib::btnCancel_Click()
{
    hide();
}

void frmLib::btnLocalRootFolder_Click()
{
    // An empty result, as from a cancelled browse, keeps the folder already typed.
    const QString folder = controls::BrowseForFolder(this, QStringLiteral("Select Root Folder"));
    if (!folder.isEmpty())
        edtLocalRootFolder->setText(folder);
}

// Tries the typed server, user and password with a fresh client and reports message 1532 on
// success or 1533 on failure; nothing is stored.
void frmLib::btnTestFtp_Click()
{
    CFtp ftp;
    const bool ok = ftp.testFtp(edtFtpServer->text(), edtFtpUser->text(), edtFtpPassword->text());
    say(LoadResString(ok ? 1532 : 1533));
}

// Runs the lock-password change of library libNumber through LockChange and tells the caller
// whether the list in memory should stay as it now is.
bool frmLib::runWalk(qint16 libNumber, const QString& oldPassword, const QString& newPassword)
{
    // Only a change from no lock to a lock asks first; changing or removing a password goes
    // straight to the walk.
    if (oldPassword.isEmpty() && !newPassword.isEmpty()) {
        // Encrypting changes documents that Office opened freely so far: say how many, and ask.
        TConfigBO& configBO = m_config;
        qint32 count = 0;
        try {
            const TConfigLibList& list = configBO.getConfigVO()->libList();
            if (libNumber >= 1 && libNumber <= list.size())
                count = TLibraryBO(configBO, {}).getLibSize(*list[libNumber - 1]);
        } catch (...) {
            win::logSwallowed(launcher::lcLauncher(), "frmLib::runWalk",
                              "an unreadable library has no documents to count");
            count = 0;
        }
        // With no documents, or none that could be counted, encryption starts without asking;
        // answering No returns false, so the caller undoes the record.
        if (count > 0 &&
            controls::MsgBox(QStringLiteral("%1 document(s) in the library will be encrypted with the lock password. "
                                            "Go on?")
                                 .arg(count),
                             controls::MsgButtons::YesNo, configBO.getCaption(),
                             controls::MsgIcon::Question) != controls::MsgResult::Yes)
            return false;
    }
    // An incomplete walk has stored the record with the lock most documents still carry: the list changed.
    return m_lockChange.Start(libNumber, oldPassword, newPassword, this) != LockChangeResult::NotStarted;
}
