#pragma once

#include "CLauncher.h"
#include "FormDriver.h"
#include "TestEnv.h"
#include "frmLib.h"
#include "frmStartup.h"

#include "controls/MessageBox.h"

#include <QList>
#include <memory>

// Records the lock-password walks the windows start, with the library record as it stood in memory then; the
// typed lock password is accepted when it is the stored one.
class RecordingLockChange : public launcher::LockChange
{
public:
    struct Walk
    {
        qint16 libNumber;
        QString oldPassword;
        QString newPassword;
        QString libXml; // the record of libNumber at the start of the walk
    };
    LockChangeResult ShowModify(QWidget*) override
    {
        ++modifies;
        return LockChangeResult::NotStarted;
    }
    LockChangeResult Start(qint16 libNumber, const QString& oldPassword, const QString& newPassword, QWidget*) override;
    bool accepts(qint16 libNumber, const QString& password) override;
    void completePending(QWidget*) override {}

    QList<Walk> walks;
    int modifies = 0;
    LockChangeResult result = LockChangeResult::Completed; // Completed and Incomplete store the record
    TConfigBO* config = nullptr;                           // the launcher's, to read the record from
};

// A launcher of this test's own, over the program folder's shipped configuration and a fresh data folder.
class LauncherTest : public testsupport::IsolatedTest
{
protected:
    LauncherTest();
    ~LauncherTest() override;

    static TConfigHostFolders folders();
    // The launcher, loaded for the command line on first use.
    launcher::CLauncher& launcher(const QString& commandLine = {});
    frmStartup& startup() { return launcher().startup(); }
    // Changes the stored configuration before the launcher reads it.
    void storeConfig(const std::function<void(TConfigVO&)>& change);
    QString dataFolder() const;
    QByteArray configFiles() const; // lib.dat and list.dat as they lie
    static QStringList libNames(const TConfigVO& config);
    // The stored configuration, read afresh.
    std::shared_ptr<TConfigVO> stored() const;

    testsupport::FormDriver driver;
    controls::MessageBoxAnswers boxes;
    RecordingLockChange* password = nullptr;

    // A launcher of its own with a recording password change.
    std::unique_ptr<launcher::CLauncher> makeLauncher(const QString& commandLine = {});

private:
    std::unique_ptr<launcher::CLauncher> m_launcher;
};

// Form steps that answer the lock-password prompt (with the reminder beside it when it shows).
void answerPrompt(testsupport::FormDriver& driver, const QString& typed, bool withReminder = false);
frmLib& libForm(controls::Form& form);
