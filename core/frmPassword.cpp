/*
 * Builds the lock-password prompt and runs it modally. inputPassword resets the field and the
 * result flag, decides whether the default-password reminder is due, and then waits on showModal.
 * The first activation opens the reminder beside the prompt. OK accepts only a non-empty text,
 * while Cancel and closing just hide the prompt and leave the result false.
 */
#include "frmPassword.h"

#include "Settings.h"
#include "TConfigBO.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"

frmPassword::frmPassword(TConfigBO& config)
    : controls::Form(QStringLiteral("frmPassword")), m_config(config),
      m_reminder([&config] { return std::make_unique<frmRemindPassword>(config); })
{
    setClientSizeTwips(4665, 1410);
    setStartPosition(StartPosition::CenterScreen);

    TabControl1 = new controls::TabControl(this, QStringLiteral("TabControl1"));
    controls::place(TabControl1, 120, 120, 4455, 760);
    lblPassword = new controls::Label(TabControl1, QStringLiteral("lblPassword"));
    controls::place(lblPassword, 120, 275, 1050, 180);
    edtPassword = new controls::Edit(TabControl1, QStringLiteral("edtPassword"));
    controls::place(edtPassword, 1080, 240, 3135, 300);
    edtPassword->setPasswordChar(QLatin1Char('*'));
    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    controls::place(btnOK, 2520, 960, 945, 375);
    btnOK->setDefault(true);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 3600, 960, 950, 375);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });

    LoadCaptions();
}

void frmPassword::LoadCaptions()
{
    setCaption(LoadResString(2021));
    lblPassword->setCaption(LoadResString(2022));
    btnOK->setCaption(LoadResString(1101));
    btnCancel->setCaption(LoadResString(1102));
}

bool frmPassword::inputPassword(QString& password)
{
    m_ok = false;
    edtPassword->clear();
    // The reminder is due only while the current library's open password equals the default from
    // settings and the configuration's remind option is on.
    m_remind = m_config.curLib()->openPassword() == settings().defaultLockPassword &&
               m_config.getConfigVO()->isRemindPassword();
    edtPassword->setFocus();
    if (!showModal())
        return false; // unloaded while it was shown
    // Cleared after the dialog, so a later activation of the form does not open the reminder.
    m_remind = false;
    if (m_ok)
        password = edtPassword->text();
    return m_ok;
}

void frmPassword::onActivate()
{
    if (!m_remind)
        return;
    // Cleared before showing, so the prompt's activation when the modal reminder closes does not
    // open it again.
    m_remind = false;
    frmRemindPassword& form = m_reminder.get();
    // Placed against the prompt's right edge, level with its top.
    form.move(left() + outerWidth(), top());
    form.showModal();
}

void frmPassword::btnOK_Click()
{
    // An empty text is refused with a message; focus goes back to the field and the prompt stays
    // up.
    if (edtPassword->text().isEmpty()) {
        controls::MsgBox(LoadResString(2023), controls::MsgButtons::OK, m_config.getCaption());
        edtPassword->setFocus();
        return;
    }
    m_ok = true;
    hide();
}

void frmPassword::btnCancel_Click()
{
    hide();
}
