#pragma once

#include <QWidget>

// The main window every viewer shows while it hands its document to the desktop: no content of its own, maximized.
// Its work runs once, just after it is first shown; then it closes, which ends the program.
class TViewerForm : public QWidget
{
    Q_OBJECT

public:
    TViewerForm(const QString& objectName, const QString& caption, const QString& ext, const QString& documentKey);

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Decrypts and opens the document; win::Error reaches the caller.
    virtual void openDocument() = 0;
    // Puts a copy of the decrypted document beside the program: its path without the last four characters (the
    // ".exe"), "." and the extension, or the first free name after it (PlaceCopy). Returns where it went.
    QString placeBesideProgram(const QString& plainFile) const;
    // Hands the copy beside the program to the desktop's opener. When the opener cannot be started or reports
    // failure, says so and where the copy is; the copy stays either way.
    void openCopy(const QString& copy) const;

    QString m_ext;
    QString m_documentKey;

private:
    void FormShow();
    bool m_shown = false;
};
