/*
 * Gives the launcher tests their fixture. RecordingLockChange replaces the lock-password change:
 * Start records each call as a Walk, with the library's XML as it stood at that moment, saves the
 * config unless the preset result is NotStarted, and returns that result. LauncherTest builds one
 * CLauncher on first use and reads or writes the stored config through its own TConfigBO over the
 * same folders, so tests see what the launcher saved. answerPrompt scripts the password dialogs
 * through the FormDriver.
 */
#include "LauncherFixture.h"

#include "frmPassword.h"
#include "frmRemindPassword.h"

#include "controls/Edit.h"
#include "controls/PushButton.h"

#include <QDir>
#include <QFile>

LockChangeResult RecordingLockChange::Start(qint16 libNumber, const QString& oldPassword, const QString& newPassword,
                                            QWidget*)
{
    const auto configVO = config->getConfigVO();
    // libNumber counts from 1; a number outside the list records an empty XML instead of indexing
    // past its end.
    const bool known = libNumber >= 1 && libNumber <= configVO->libList().size();
    walks.append(Walk{libNumber, oldPassword, newPassword, known ? configVO->libList()[libNumber - 1]->toXml() : ""});
    if (result != LockChangeResult::NotStarted)
        config->saveConfigVO(configVO);
    return result;
}

// True only when the numbered library exists and its open password equals the one given.
bool RecordingLockChange::accepts(qint16 libNumber, const QString& password)
{
    const auto configVO = config->getConfigVO();
    return libNumber >= 1 && libNumber <= configVO->libList().size() &&
           configVO->libList()[libNumber - 1]->openPassword() == password;
}

LauncherTest::LauncherTest() = default;

LauncherTest::~LauncherTest()
{
    // Reset first so the launcher and its windows are gone before the base fixture's destructor
    // runs.
    m_launcher.reset();
}

TConfigHostFolders LauncherTest::folders()
{
    // The host folder is the build's bin folder, shared by the launcher and every TConfigBO made
    // here.
    return TConfigHostFolders{[] { return QStringLiteral(DOSSARA_BIN_DIR "/"); }, {}};
}

launcher::CLauncher& LauncherTest::launcher(const QString& commandLine)
{
    if (!m_launcher) {
        m_launcher = makeLauncher(commandLine);
        // The pointer refers to the lock change owned by m_launcher and stays valid only while it
        // does.
        password = &static_cast<RecordingLockChange&>(m_launcher->lockChange());
    }
    return *m_launcher;
}

std::unique_ptr<launcher::CLauncher> LauncherTest::makeLauncher(const QString& commandLine)
{
    auto recording = std::make_unique<RecordingLockChange>();
    RecordingLockChange* walks = recording.get();
    auto made = std::make_unique<launcher::CLauncher>(folders(), std::move(recording));
    // The launcher owns the config, so the recording object can be pointed at it only after
    // construction, and this happens before Load runs.
    walks->config = &made->config();
    EXPECT_TRUE(made->Load(commandLine));
    return made;
}

void LauncherTest::storeConfig(const std::function<void(TConfigVO&)>& change)
{
    TConfigBO bo(folders());
    const auto config = bo.getConfigVO();
    change(*config);
    bo.saveConfigVO(config);
}

QString LauncherTest::dataFolder() const
{
    return TConfigBO(folders()).GetDataFolder(QStringLiteral("Dossara"));
}

QByteArray LauncherTest::configFiles() const
{
    // The two files are joined with a bar into one snapshot, so a test can compare them before and
    // after a step.
    return testsupport::readFile(dataFolder() + "lib.dat") + "|" + testsupport::readFile(dataFolder() + "list.dat");
}

QStringList LauncherTest::libNames(const TConfigVO& config)
{
    QStringList names;
    for (const auto& lib : config.libList())
        names << lib->name();
    return names;
}

std::shared_ptr<TConfigVO> LauncherTest::stored() const
{
    TConfigBO bo(folders());
    return bo.getConfigVO();
}

void answerPrompt(testsupport::FormDriver& driver, const QString& typed, bool withReminder)
{
    if (withReminder)
        driver.on("frmRemindPassword",
                  [](controls::Form& form) { static_cast<frmRemindPassword&>(form).btnCancel->click(); });
    driver.on("frmPassword", [typed](controls::Form& form) {
        auto& prompt = static_cast<frmPassword&>(form);
        // A null string clicks Cancel, while an empty but non-null one types nothing and confirms.
        if (typed.isNull()) {
            prompt.btnCancel->click();
            return;
        }
        prompt.edtPassword->setText(typed);
        prompt.btnOK->click();
    });
}

frmLib& libForm(controls::Form& form)
{
    return static_cast<frmLib&>(form);
}
