/*
 * The launcher's main window builds its controls at twip positions, routes every click through
 * win::guard, fills the library list from the configuration and hands the chosen library to one
 * Office application. List rows are numbered from 1 and row i shows libList()[i - 1]; the
 * configuration's libIndex names the current library, with 0 meaning none. Deleting a library and
 * pressing OK change a clone of the configuration and store it with saveConfigVO. CheckLibPassword
 * must pass before a library is modified, deleted, re-keyed or opened.
 */
#include "frmStartup.h"

#include "LockChange.h"
#include "Logging.h"
#include "TConfigBO.h"
#include "frmLib.h"
#include "frmPassword.h"
#include "modMessages.h"
#include "modOffice.h"

#include "controls/ListView.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"
#include "win/Swallowed.h"

namespace {

// The marker bitmap goes into icon slot kMarker once, when the columns are first created; rows
// that lose the marker get kNoMarker.
constexpr int kRowMarkerBitmap = 201;
constexpr int kNoMarker = 1;
constexpr int kMarker = 2;

// Text for the encrypted and read-only columns.
QString yesNo(bool value)
{
    return LoadResString(value ? 1226 : 1227);
}

// The folder column: the FTP server, "/" when both are given, the root folder.
QString folderText(const TConfigLibVO& lib)
{
    // Example: server "srv" and root "docs" give "srv/docs"; an empty server gives "docs"; an
    // empty root gives "srv".
    QString text = lib.ftpServer();
    if (!lib.ftpServer().isEmpty() && !lib.rootFolder().isEmpty())
        text += QLatin1Char('/');
    return text + lib.rootFolder();
}

} // namespace

frmStartup::frmStartup(TConfigBO& configBO, launcher::LockChange& lockChange, std::function<frmLib&()> libDialog,
                       std::function<void()> unloadAll)
    : controls::Form(QStringLiteral("frmStartup")), m_config(configBO), m_lockChange(lockChange),
      m_libDialog(std::move(libDialog)), m_unloadAll(std::move(unloadAll))
{
    // All sizes and positions on this form are in twips, through setClientSizeTwips and
    // controls::place.
    setClientSizeTwips(7875, 5265);
    setStartPosition(StartPosition::CenterScreen);
    // Skinning is the platform style's business: the skin file of the program folder is not read.

    TabControl1 = new controls::TabControl(this, QStringLiteral("TabControl1"));
    controls::place(TabControl1, 120, 120, 7695, 4575);
    // Buttons made by this helper sit on TabControl1; btnOK and btnClose are created on the form
    // itself, below the tab.
    auto button = [this](const QString& name, int left, int top, int width, int height) {
        auto* b = new controls::PushButton(TabControl1, name);
        controls::place(b, left, top, width, height);
        return b;
    };
    btnWord = button(QStringLiteral("btnWord"), 240, 240, 1215, 495);
    btnExcel = button(QStringLiteral("btnExcel"), 1440, 240, 1215, 495);
    btnPowerPoint = button(QStringLiteral("btnPowerPoint"), 2640, 240, 1215, 495);
    btnWord->setCaption(QStringLiteral("Word"));
    btnExcel->setCaption(QStringLiteral("Excel"));
    btnPowerPoint->setCaption(QStringLiteral("PowerPoint"));
    // The three checkable buttons act as one choice group through choose.
    for (controls::PushButton* choice : {btnWord, btnExcel, btnPowerPoint}) {
        choice->setCheckable(true);
        connect(choice, &QPushButton::clicked, this, [this, choice] {
            win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { this->choose(choice); });
        });
    }
    // Word is the default choice; the code below changes it when Word is hidden.
    btnWord->setChecked(true);

    lvLib = new controls::ListView(TabControl1, QStringLiteral("lvLib"));
    controls::place(lvLib, 240, 720, 6255, 3615);
    btnAdd = button(QStringLiteral("btnAdd"), 6600, 720, 900, 375);
    btnModify = button(QStringLiteral("btnModify"), 6600, 1200, 900, 375);
    btnDelete = button(QStringLiteral("btnDelete"), 6600, 1680, 900, 375);
    btnPassword = button(QStringLiteral("btnPassword"), 6600, 2400, 900, 375);
    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    controls::place(btnOK, 5520, 4800, 975, 375);
    btnClose = new controls::PushButton(this, QStringLiteral("btnClose"));
    controls::place(btnClose, 6720, 4800, 975, 375);

    connect(btnAdd, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnAdd_Click(); });
    });
    connect(btnModify, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnModify_Click(); });
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnDelete_Click(); });
    });
    connect(btnPassword, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnPassword_Click(); });
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnOK_Click(); });
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { btnClose_Click(); });
    });
    connect(lvLib, &controls::ListView::ItemClick, this, [this](const controls::ListItem& item) {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { lvLib_ItemClick(item); });
    });
    connect(lvLib, &controls::ListView::DblClick, this, [this] {
        win::guard(launcher::lcLauncher(), "frmStartup", launcher::kHandlerStops, [&] { lvLib_DblClick(); });
    });
    // The position is kept for the hit test in lvLib_DblClick, because the double-click signal
    // carries no coordinates.
    connect(lvLib, &controls::ListView::MouseDown, this, [this](int, int, double x, double y) {
        m_mouseX = static_cast<int>(x);
        m_mouseY = static_cast<int>(y);
    });

    // Window load.
    const auto config = m_config.getConfigVO();
    // Only the Office applications that have libraries configured show a choice button.
    btnWord->setVisible(config->isWordLib());
    btnExcel->setVisible(config->isExcelLib());
    btnPowerPoint->setVisible(config->isPowerPointLib());
    LoadCaptions();
    LoadLibList();
    // When Word is hidden, the first visible choice is checked and moves into Word's place: Excel
    // when it is shown, otherwise PowerPoint when it is the only one shown.
    if (config->isExcelLib() && !config->isWordLib()) {
        choose(btnExcel);
        btnExcel->move(btnWord->pos());
    } else if (config->isPowerPointLib() && !config->isWordLib() && !config->isExcelLib()) {
        // The hidden Word button must not stay the choice.
        choose(btnPowerPoint);
        btnPowerPoint->move(btnWord->pos());
    }
    UpdatePasswordButton();
}

void frmStartup::clearOfficeCheck()
{
    btnWord->setChecked(false);
    btnExcel->setChecked(false);
    btnPowerPoint->setChecked(false);
}

void frmStartup::choose(controls::PushButton* button)
{
    clearOfficeCheck();
    button->setChecked(true);
}

void frmStartup::LoadCaptions()
{
    setCaption(m_config.getConfigVO()->productName());
    btnAdd->setCaption(LoadResString(1211));
    btnModify->setCaption(LoadResString(1212));
    btnDelete->setCaption(LoadResString(1213));
    btnPassword->setCaption(LoadResString(1214));
    btnOK->setCaption(LoadResString(1101));
    btnClose->setCaption(LoadResString(1103));
}

void frmStartup::LoadLibList()
{
    // Rows are rebuilt on every call, but the headers and the marker bitmap are added only while
    // no column exists, so reloading never duplicates columns.
    lvLib->listItems().Clear();
    if (lvLib->columnHeaders().Count() == 0) {
        lvLib->columnHeaders().Add(LoadResString(1221), 1200);
        lvLib->columnHeaders().Add(LoadResString(1222), 3600);
        lvLib->columnHeaders().Add(LoadResString(1223), 700);
        lvLib->columnHeaders().Add(LoadResString(1224), 700);
        lvLib->icons().LoadBitmapFromResource(kRowMarkerBitmap, kMarker);
    }
    const auto config = m_config.getConfigVO();
    for (const auto& lib : config->libList()) {
        // Subitems 1 to 3 hold the folder text, the encrypted flag and the read-only flag.
        controls::ListItem row = lvLib->listItems().Add(lib->name());
        row.setSubItems(1, folderText(*lib));
        row.setSubItems(2, yesNo(lib->isEncrypted()));
        row.setSubItems(3, yesNo(lib->isReadOnly()));
    }
    const qint16 index = config->libIndex();
    // The current library's row is selected only when libIndex is in range, so 0 or an
    // out-of-range index leaves no row selected.
    if (index > 0 && index <= lvLib->listItems().Count())
        lvLib->listItems()(index).setSelected(true);
}

void frmStartup::UpdatePasswordButton()
{
    // The number as it stands: curLib would turn "no current library" into the first one.
    const auto config = m_config.getConfigVO();
    const qint16 index = config->libIndex();
    // Example: with three libraries, libIndex 2 checks libList()[1]; libIndex 0 or 4 hides the
    // button.
    const bool encrypted =
        index > 0 && index <= config->libList().size() && config->libList()[index - 1]->isEncrypted();
    btnPassword->setVisible(encrypted);
}

qint16 frmStartup::selectedRow() const
{
    const controls::ListItem item = lvLib->SelectedItem();
    // Index() is the 1-based row number, which matches the libList position plus one.
    return item ? static_cast<qint16>(item.Index()) : 0;
}

bool frmStartup::CheckLibPassword()
{
    try {
        const qint16 row = selectedRow();
        const auto config = m_config.getConfigVO();
        if (row < 1 || row > config->libList().size())
            return false;
        const auto lib = config->libList()[row - 1];
        // A library without a lock password is not locked: the add-in asks nothing for it either.
        if (!lib->isEncrypted() || lib->openPassword().isEmpty())
            return true;
        frmPassword prompt(m_config);
        QString typed;
        // Cancelling the prompt refuses.
        if (!prompt.inputPassword(typed))
            return false;
        // The lock change decides whether the typed text opens library row; a wrong password shows
        // message 1204.
        if (m_lockChange.accepts(row, typed))
            return true;
        controls::MsgBox(LoadResString(1204), controls::MsgButtons::OK, m_config.getCaption());
        return false;
    } catch (...) {
        // Any exception counts as a refusal and is logged instead of propagating.
        win::logSwallowed(launcher::lcLauncher(), "frmStartup::CheckLibPassword",
                          "a lock that cannot be checked stays shut");
        return false;
    }
}

void frmStartup::lvLib_ItemClick(const controls::ListItem& item)
{
    // Only the clicked row keeps the marker.
    for (int i = 1; i <= lvLib->listItems().Count(); ++i)
        lvLib->listItems()(i).setSmallIcon(kNoMarker);
    controls::ListItem clicked = item;
    clicked.setSmallIcon(kMarker);
    // The current library changes in the configuration held in memory, without saveConfigVO.
    m_config.getConfigVO()->setLibIndex(static_cast<qint16>(item.Index()));
    UpdatePasswordButton();
}

void frmStartup::lvLib_DblClick()
{
    const controls::ListItem selected = lvLib->SelectedItem();
    // A double-click opens the library only when the pointer is over the selected row; a
    // double-click on empty space does nothing.
    if (selected && lvLib->HitTest(m_mouseX, m_mouseY) == selected)
        btnOK_Click();
}

void frmStartup::btnAdd_Click()
{
    // The list is reloaded only when the dialog reports success.
    if (m_libDialog().DoAdd(this))
        LoadLibList();
}

void frmStartup::btnModify_Click()
{
    const qint16 row = selectedRow();
    // Modify needs both a selected row and the lock password; the row number goes to DoModify as
    // it is, 1-based.
    if (row == 0 || !CheckLibPassword())
        return;
    if (m_libDialog().DoModify(row, this))
        LoadLibList();
}

void frmStartup::btnDelete_Click()
{
    const qint16 row = selectedRow();
    if (row == 0)
        return;
    // The question comes before the password prompt; any answer but Yes leaves the list untouched.
    if (controls::MsgBox(LoadResString(2502), controls::MsgButtons::YesNo, m_config.getCaption(),
                         controls::MsgIcon::Question) != controls::MsgResult::Yes)
        return;
    if (!CheckLibPassword())
        return;
    // Work on a copy: the cached configuration changes only once the files were written.
    const auto config = m_config.getConfigVO()->clone();
    config->libList().removeAt(row - 1);
    // The current library stays the same library: a deleted one above it moves it up, and when it is the one
    // deleted, no library is current.
    const qint16 current = config->libIndex();
    // Example: with current 3, deleting row 1 makes it 2, deleting row 3 makes it 0, and deleting
    // row 4 leaves it 3.
    if (row < current)
        config->setLibIndex(static_cast<qint16>(current - 1));
    else if (row == current)
        config->setLibIndex(0);
    m_config.saveConfigVO(config);
    // The password button is refreshed after the reload because the current library may now be
    // none.
    LoadLibList();
    UpdatePasswordButton();
}

void frmStartup::btnPassword_Click()
{
    if (!CheckLibPassword())
        return;
    // The button's visibility is computed again afterwards from the configuration.
    m_lockChange.ShowModify(this);
    UpdatePasswordButton();
}

void frmStartup::btnOK_Click()
{
    const qint16 row = selectedRow();
    // Message 1231 is shown when no row is selected.
    if (row == 0) {
        controls::MsgBox(LoadResString(1231), controls::MsgButtons::OK, m_config.getCaption());
        return;
    }
    if (!CheckLibPassword())
        return;
    TConfigBO& configBO = m_config;
    // The selected row is stored as the current library before Office starts; n and p are then
    // read back from configBO, so they come from the saved configuration.
    const auto config = configBO.getConfigVO()->clone();
    config->setLibIndex(row);
    configBO.saveConfigVO(config);

    const qint16 n = configBO.libIndex();
    const QString p = configBO.curLib()->openPassword();
    // The checked application is started with the library number and its open password, and the
    // other two get the matching Unlock call with the same values; when neither Word nor Excel is
    // checked, PowerPoint is started.
    if (btnWord->isChecked()) {
        launcher::StartWord(n, p);
        launcher::UnlockInExcel(n, p);
        launcher::UnlockInPowerPoint(n, p);
    } else if (btnExcel->isChecked()) {
        launcher::StartExcel(n, p);
        launcher::UnlockInWord(n, p);
        launcher::UnlockInPowerPoint(n, p);
    } else {
        launcher::StartPowerPoint(n, p);
        launcher::UnlockInExcel(n, p);
        launcher::UnlockInWord(n, p);
    }
    // Every window is unloaded once the library has been handed over, so the program ends here.
    m_unloadAll();
}

void frmStartup::btnClose_Click()
{
    m_unloadAll();
}
