/*
 * Lays out a one-field name prompt and runs it modally. inputName fills the field, shows the form
 * and copies the field back only if OK set m_ok. OK and Cancel both just hide the form, and m_ok
 * alone tells them apart.
 */
#include "frmName.h"

#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/PushButton.h"
#include "controls/TabControl.h"
#include "controls/Twips.h"

frmName::frmName() : controls::Form(QStringLiteral("frmName"))
{
    // Sets the prompt's client size in twips and centres it on screen.
    setClientSizeTwips(4275, 1410);
    setStartPosition(StartPosition::CenterScreen);

    TabControl1 = new controls::TabControl(this, QStringLiteral("TabControl1"));
    controls::place(TabControl1, 105, 120, 4095, 735);
    lblName = new controls::Label(TabControl1, QStringLiteral("lblName"));
    controls::place(lblName, 360, 240, 735, 255);
    edtName = new controls::Edit(TabControl1, QStringLiteral("edtName"));
    controls::place(edtName, 1200, 225, 2535, 300);
    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    controls::place(btnOK, 2040, 960, 975, 375);
    // Being the default button lets Enter confirm.
    btnOK->setDefault(true);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 3240, 960, 975, 375);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });

    setCaption(LoadResString(2011));
    lblName->setCaption(LoadResString(2012));
    btnOK->setCaption(LoadResString(1101));
    btnCancel->setCaption(LoadResString(1102));
}

bool frmName::inputName(QString& name)
{
    edtName->setText(name);
    // Resetting m_ok on each call keeps an earlier OK from carrying over into this one.
    m_ok = false;
    // A false showModal leaves name untouched.
    if (!showModal())
        return false; // unloaded while it was shown
    if (m_ok)
        name = edtName->text();
    return m_ok;
}

void frmName::onActivate()
{
    // The field takes focus each time the form activates.
    edtName->setFocus();
}

void frmName::btnOK_Click()
{
    m_ok = true;
    hide();
}

void frmName::btnCancel_Click()
{
    hide();
}
