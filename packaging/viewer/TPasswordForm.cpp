#include "TPasswordForm.h"

#include "OpenPassword.h"
#include "ViewerSeam.h"
#include "controls/Edit.h"
#include "controls/Label.h"
#include "controls/PushButton.h"
#include "controls/Twips.h"
#include "win/Resources.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>

TPasswordForm::TPasswordForm(QWidget* parent) : controls::Form(QStringLiteral("TPasswordForm"), parent)
{
    FormCreate();
}

void TPasswordForm::FormCreate()
{
    setClientSizeTwips(controls::pixelsToTwips(313), controls::pixelsToTwips(104));
    setStartPosition(StartPosition::CenterScreen);
    FlatPanel1 = new QFrame(this);
    FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
    FlatPanel1->setFrameShape(QFrame::StyledPanel);
    FlatPanel1->setGeometry(8, 8, 297, 52);
    lblPassword = new controls::Label(FlatPanel1, QStringLiteral("lblPassword"));
    lblPassword->setGeometry(10, 16, 100, 20);
    edtPassword = new controls::Edit(FlatPanel1, QStringLiteral("edtPassword"));
    edtPassword->setGeometry(112, 14, 175, 24);
    edtPassword->setPasswordChar(QLatin1Char('*'));
    btnOK = new controls::PushButton(this, QStringLiteral("btnOK"));
    btnOK->setGeometry(146, 70, 75, 26);
    btnOK->setDefault(true);
    btnClose = new controls::PushButton(this, QStringLiteral("btnClose"));
    btnClose->setGeometry(230, 70, 75, 26);
    connect(btnOK, &QPushButton::clicked, this, &TPasswordForm::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TPasswordForm::btnCloseClick);
    LoadCaptions();
}

void TPasswordForm::LoadCaptions()
{
    setCaption(win::LoadResString(1));
    lblPassword->setCaption(win::LoadResString(2));
    btnOK->setCaption(win::LoadResString(3));
    btnClose->setCaption(win::LoadResString(4));
}

void TPasswordForm::setExpected(const QString& storedPassword)
{
    FPassword = storedPassword;
    FKeys = {};
    FTryCount = 0;
    FPassed = false;
}

void TPasswordForm::FormShow()
{
    edtPassword->setFocus();
}

void TPasswordForm::typeEntries(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (!isVisible())
            return;
        edtPassword->clear();
        for (QChar ch : entry) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(edtPassword, &press);
        }
        btnOK->click();
    }
    if (isVisible())
        btnClose->click();
}

void TPasswordForm::btnOKClick()
{
    if (auto keys = OpenPassword::unlock(FPassword, edtPassword->text())) {
        FKeys = std::move(*keys);
        FPassed = true;
        hide();
        return;
    }
    ++FTryCount;
    if (FTryCount > 3) {
        hide();
        return;
    }
    ViewerSeam::ShowViewerMessage(win::LoadResString(5));
}

void TPasswordForm::btnCloseClick()
{
    hide();
}

bool ShowPasswordDialog(const QString& storedPassword, OpenPassword::Keys* keys)
{
    TPasswordForm form;
    form.setExpected(storedPassword);
    std::optional<controls::Form::ModalObserver> previous;
    if (auto entries = ViewerSeam::typedPasswords())
        previous = controls::Form::setModalObserver([entries = *entries](controls::Form& shown) {
            if (auto* dialog = qobject_cast<TPasswordForm*>(&shown))
                dialog->typeEntries(entries);
        });
    const bool shown = form.showModal();
    if (previous)
        controls::Form::setModalObserver(*previous);
    const bool ok = shown && form.passed();
    if (ok && keys)
        *keys = form.keys();
    return ok;
}
