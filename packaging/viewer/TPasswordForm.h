#pragma once

#include "OpenPassword.h"
#include "controls/Form.h"

#include <QStringList>

class QFrame;
namespace controls {
class Edit;
class Label;
class PushButton;
} // namespace controls

// Asks for the open password of a packaged document: three wrong entries show message 5 each, the fourth
// closes the dialog. The expected password is known only as its stored check text (OpenPassword).
class TPasswordForm : public controls::Form
{
    Q_OBJECT

public:
    explicit TPasswordForm(QWidget* parent = nullptr);
    void setExpected(const QString& storedPassword);
    bool passed() const { return FPassed; }
    // The document's keys, once the password was given.
    const OpenPassword::Keys& keys() const { return FKeys; }

    void btnOKClick();
    void btnCloseClick();
    // Each entry arrives as key presses in the edit, then OK is clicked, as a user would do it; Close once they
    // run out while the dialog is still shown.
    void typeEntries(const QStringList& entries);

protected:
    void onActivate() override { FormShow(); }
    void onCloseRequest() override { btnCloseClick(); }

private:
    void FormCreate();
    void LoadCaptions();
    void FormShow();

    QFrame* FlatPanel1;
    controls::Label* lblPassword;
    controls::Edit* edtPassword;
    controls::PushButton* btnOK;
    controls::PushButton* btnClose;
    QString FPassword;
    OpenPassword::Keys FKeys;
    int FTryCount = 0;
    bool FPassed = false;
};

// True only when the user typed the expected password; *keys receives the document's keys.
bool ShowPasswordDialog(const QString& storedPassword, OpenPassword::Keys* keys);
