/*
 * A modal dialog that asks for the selected library's current lock password and a new one typed
 * twice, then starts the lock-password change. ShowModify clears the three fields, shows the form
 * and returns whatever btnOK_Click leaves in m_result. Cancelling, or any refusal, keeps
 * NotStarted. btnOK_Click checks, in order, the old password, the repeat, whether the new password
 * can be stored, and a reserved FTP server. It stops at the first failure with a message while the
 * dialog stays open.
 */
#include "frmPasswordModify.h"

#include "ConfigText.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/Twips.h"

namespace {

constexpr int kMsgNoPermission = 1541;
constexpr int kMsgOldPasswordWrong = 2221;
constexpr int kMsgPasswordsDiffer = 2222;

} // namespace

frmPasswordModify::frmPasswordModify(TConfigBO& config, QWidget* owner)
    : controls::Form(QStringLiteral("frmPasswordModify"), owner), m_config(config)
{
    setClientSizeTwips(4680, 2970);
    setStartPosition(StartPosition::CenterScreen);
    // Each row pairs a label with a masked edit. Rows are 600 apart, and each label is set 40
    // below its edit's top.
    const struct
    {
        controls::Label** label;
        controls::Edit** edit;
        const char* labelName;
        const char* editName;
        int top;
    } rows[] = {{&lblOldPassword, &edtOldPassword, "lblOldPassword", "edtOldPassword", 240},
                {&lblNewPassword, &edtNewPassword, "lblNewPassword", "edtNewPassword", 840},
                {&lblAgainPassword, &edtAgainPassword, "lblAgainPassword", "edtAgainPassword", 1440}};
    for (const auto& row : rows) {
        *row.label = new controls::Label(this, QString::fromLatin1(row.labelName));
        controls::place(*row.label, 240, row.top + 40, 1500, 240);
        *row.edit = new controls::Edit(this, QString::fromLatin1(row.editName));
        controls::place(*row.edit, 1800, row.top, 2640, 300);
        (*row.edit)->setPasswordChar(QLatin1Char('*'));
    }
    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    controls::place(btnOK, 1920, 2280, 1095, 375);
    btnOK->setDefault(true);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 3240, 2280, 1095, 375);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    LoadCaptions();
}

void frmPasswordModify::LoadCaptions()
{
    setCaption(LoadResString(2211));
    lblOldPassword->setCaption(LoadResString(2212));
    lblNewPassword->setCaption(LoadResString(2213));
    lblAgainPassword->setCaption(LoadResString(2214));
    btnOK->setCaption(LoadResString(1101));
    btnCancel->setCaption(LoadResString(1102));
}

LockChangeResult frmPasswordModify::ShowModify()
{
    edtOldPassword->clear();
    edtNewPassword->clear();
    edtAgainPassword->clear();
    // Reset on every showing, so a cancelled or refused attempt reports NotStarted rather than an
    // earlier run's result.
    m_result = LockChangeResult::NotStarted;
    edtOldPassword->setFocus();
    showModal();
    return m_result;
}

void frmPasswordModify::message(int id)
{
    controls::MsgBox(LoadResString(id), controls::MsgButtons::OK, m_config.getCaption());
}

void frmPasswordModify::btnOK_Click()
{
    // Declared outside the try because the change after the try needs the library index read
    // inside it.
    qint16 libNumber = 0;
    try {
        libNumber = m_config.libIndex();
        const auto lib = m_config.curLib();
        if (!IsLockPasswordAccepted(m_config, libNumber, edtOldPassword->text())) {
            message(kMsgOldPasswordWrong);
            return;
        }
        if (edtNewPassword->text() != edtAgainPassword->text()) {
            message(kMsgPasswordsDiffer);
            return;
        }
        // The new lock password is stored in the library list: it must read back as typed.
        QString caption = LoadResString(2213);
        // The refusal names the field by its label caption without a trailing colon, so a caption
        // ending in ':' loses that character.
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        if (const QString refusal = configtext::unstorableFieldMessage(caption, edtNewPassword->text());
            !refusal.isEmpty()) {
            controls::MsgBox(refusal, controls::MsgButtons::OK, m_config.getCaption());
            return;
        }
        if (lib->isFtp() && isReservedFtpServer(lib->ftpServer())) {
            message(kMsgNoPermission);
            return;
        }
    } catch (...) {
        // Any exception from reading the configuration ends the click quietly: the dialog stays
        // open and m_result stays NotStarted.
        return; // the configuration cannot be read: nothing is changed
    }
    // The dialog is hidden before the change runs, and the change is given the parent widget, not
    // this form, as its owner.
    hide();
    // An empty new password unlocks: the documents become plain, and the library stays marked encrypted with an
    // empty lock password.
    m_result = RunLockPasswordChange(m_config, libNumber, edtOldPassword->text(), edtNewPassword->text(),
                                     parentWidget(), UnlockedRecord::StaysEncrypted);
}

void frmPasswordModify::btnCancel_Click()
{
    // Hiding without touching m_result leaves NotStarted for ShowModify to return.
    hide();
}
