#pragma once

#include "PChangePassword.h"

#include "controls/Form.h"

#include <QString>
#include <QStringList>
#include <memory>

class LockChangeJournal;
class TConfigBO;
class TConfigLibVO;
namespace controls {
class Label;
class ProgressBar;
class TextBox;
} // namespace controls

// The borderless progress window that runs the lock-password walk over its library when it is first activated
// after Start, and hides itself when the walk has ended.
class frmPasswordProgress : public controls::Form
{
    Q_OBJECT
public:
    // How the last walk ended.
    struct Outcome
    {
        bool complete = false; // every document was visited without an error
        QStringList unchanged; // "document: reason" of each document left as it was
        QStringList damaged;   // the documents whose end cannot be read as documents of the library
        QString error;         // an error that ended the walk early
    };

    frmPasswordProgress(TConfigBO& config, std::shared_ptr<TConfigLibVO> library, QWidget* owner = nullptr);

    // Runs the walk modal and returns once it has ended.
    void Start(const QString& oldpassword, const QString& newpassword);
    const Outcome& outcome() const { return m_outcome; }
    // Where the walk over a local library records the trailers it writes.
    void setJournal(LockChangeJournal* journal) { m_journal = journal; }

    controls::Label* lblProcess;
    controls::ProgressBar* pb;
    controls::TextBox* edt;

protected:
    void onActivate() override;
    // The walk cannot be closed half-way.
    void onCloseRequest() override {}

private:
    void Execute();

    TConfigBO& m_config;
    std::shared_ptr<TConfigLibVO> m_library;
    QString m_oldPassword;
    QString m_newPassword;
    bool m_armed = false;
    LockChangeJournal* m_journal = nullptr;
    Outcome m_outcome;
};
