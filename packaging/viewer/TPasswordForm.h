#pragma once

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the open password of a packaged document: three wrong entries show message 5 each, the fourth
// closes the dialog. The expected password is known only as its salted hash.
class TPasswordForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordForm(QWidget* parent = nullptr);
    void setExpected(const QString& storedHash);
    bool passed() const { return FPassed; }
    QString typedPassword() const;

    void btnOKClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void LoadCaptions();
    void FormShow();
    void typeNextEntry();

    QFrame* FlatPanel1;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnClose;
    QString FPassword;
    int FTryCount = 0;
    bool FPassed = false;
    QStringList m_typedEntries;
    bool m_typing = false;
};

// True only when the user typed the expected password; *typed receives it (the document key needs it).
bool ShowPasswordDialog(const QString& storedHash, QString* typed);
