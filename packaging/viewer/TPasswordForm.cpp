#include "TPasswordForm.h"

#include "OpenPassword.h"
#include "ViewerSeam.h"
#include "win/Resources.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TPasswordForm::TPasswordForm(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TPasswordForm::FormCreate()
{
    setObjectName(QStringLiteral("TPasswordForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(313, 104);
    FlatPanel1 = new QFrame(this);
    FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
    FlatPanel1->setFrameShape(QFrame::StyledPanel);
    FlatPanel1->setGeometry(8, 8, 297, 52);
    lblPassword = new QLabel(FlatPanel1);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(10, 16, 100, 20);
    edtPassword = new QLineEdit(FlatPanel1);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setGeometry(112, 14, 175, 24);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(146, 70, 75, 26);
    btnOK->setDefault(true);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(230, 70, 75, 26);
    connect(btnOK, &QPushButton::clicked, this, &TPasswordForm::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TPasswordForm::btnCloseClick);
    LoadCaptions();
    if (auto entries = ViewerSeam::typedPasswords()) {
        m_typedEntries = *entries;
        m_typing = true;
    }
}

void TPasswordForm::LoadCaptions()
{
    setWindowTitle(win::LoadResString(1));
    lblPassword->setText(win::LoadResString(2));
    btnOK->setText(win::LoadResString(3));
    btnClose->setText(win::LoadResString(4));
}

void TPasswordForm::setExpected(const QString& storedHash)
{
    FPassword = storedHash;
    FTryCount = 0;
    FPassed = false;
}

QString TPasswordForm::typedPassword() const
{
    return edtPassword->text();
}

void TPasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TPasswordForm::FormShow()
{
    edtPassword->setFocus();
    if (m_typing)
        QTimer::singleShot(0, this, &TPasswordForm::typeNextEntry);
}

// Test seam: each entry arrives as key presses in the edit, then OK is clicked, as a user would do it.
void TPasswordForm::typeNextEntry()
{
    if (!isVisible())
        return;
    if (m_typedEntries.isEmpty()) {
        btnClose->click();
        return;
    }
    const QString entry = m_typedEntries.takeFirst();
    edtPassword->clear();
    for (QChar ch : entry) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edtPassword, &press);
    }
    btnOK->click();
    if (isVisible())
        QTimer::singleShot(0, this, &TPasswordForm::typeNextEntry);
}

void TPasswordForm::btnOKClick()
{
    if (OpenPassword::matches(FPassword, edtPassword->text())) {
        FPassed = true;
        accept();
        return;
    }
    ++FTryCount;
    if (FTryCount > 3) {
        reject();
        return;
    }
    ViewerSeam::ShowViewerMessage(this, win::LoadResString(5));
}

void TPasswordForm::btnCloseClick()
{
    reject();
}

bool ShowPasswordDialog(const QString& storedHash, QString* typed)
{
    TPasswordForm form;
    form.setExpected(storedHash);
    const bool ok = form.exec() == QDialog::Accepted && form.passed();
    if (ok && typed)
        *typed = form.typedPassword();
    return ok;
}
