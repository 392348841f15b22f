/*
 * Builds the reminder window that the password prompt shows beside itself. Its only button closes
 * the window. When the check box's value is 1, that button first turns the reminder off in the
 * saved configuration.
 */
#include "frmRemindPassword.h"

#include "TConfigBO.h"
#include "modMessages.h"

#include "controls/CheckBox.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"
#include "win/Error.h"

frmRemindPassword::frmRemindPassword(TConfigBO& config)
    : controls::Form(QStringLiteral("frmRemindPassword")), m_config(config)
{
    setClientSizeTwips(4305, 1440);
    setStartPosition(StartPosition::Manual); // the prompt puts it beside itself

    TabControl1 = new controls::TabControl(this, QStringLiteral("TabControl1"));
    controls::place(TabControl1, 120, 120, 4095, 735);
    lblRemind = new controls::Label(TabControl1, QStringLiteral("lblRemind"));
    controls::place(lblRemind, 360, 120, 3495, 420);
    cbNotRemind = new controls::CheckBox(this, QStringLiteral("cbNotRemind"));
    controls::place(cbNotRemind, 120, 960, 2535, 255);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 3120, 960, 975, 375);
    // The only button is the default one, so confirming the window closes it through the same
    // handler.
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });

    LoadCaptions();
}

void frmRemindPassword::LoadCaptions()
{
    setCaption(LoadResString(2311));
    lblRemind->setCaption(LoadResString(2312));
    cbNotRemind->setCaption(LoadResString(2313));
    btnCancel->setCaption(LoadResString(1103));
}

void frmRemindPassword::btnCancel_Click()
{
    // Only a value of 1 saves the choice; any other value just hides the window and keeps the
    // reminder on.
    if (cbNotRemind->value() == 1) {
        std::shared_ptr<TConfigVO> config;
        try {
            config = m_config.getConfigVO();
            config->setIsRemindPassword(false);
            m_config.saveConfigVO(config);
        } catch (const win::Error& e) {
            // Not saved: the cached record goes back to what lib.dat holds, so the reminder keeps coming.
            if (config)
                config->setIsRemindPassword(true);
            controls::MsgBox(e.description(), controls::MsgButtons::OK, m_config.getCaption(),
                             controls::MsgIcon::Critical);
        }
    }
    // The window hides in every case, also after a failed save.
    hide();
}
