#include "LockChangeRun.h"

#include "LockChangeJournal.h"
#include "Logging.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "frmPasswordProgress.h"
#include "win/Error.h"
#include "win/SafeFile.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include "controls/MessageBox.h"

namespace {

std::shared_ptr<TConfigLibVO> libraryAt(TConfigBO& config, qint16 libNumber)
{
    const TConfigLibList& list = config.getConfigVO()->libList();
    if (libNumber < 1 || libNumber > list.size())
        return nullptr;
    return list[libNumber - 1];
}

// The library of a pending change: at its number when that still names it, else wherever it moved.
qint16 findLibrary(TConfigBO& config, const PendingLockChange& change)
{
    const TConfigLibList& list = config.getConfigVO()->libList();
    if (change.libNumber >= 1 && change.libNumber <= list.size() && change.names(*list[change.libNumber - 1]))
        return change.libNumber;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (change.names(*list[i]))
            return static_cast<qint16>(i + 1);
    return 0;
}

void showError(TConfigBO& config, const QString& text)
{
    try {
        controls::MsgBox(text, controls::MsgButtons::OK, config.getCaption(), controls::MsgIcon::Exclamation);
    } catch (...) {
        win::logSwallowed(lcPassword(), "LockChangeRun", "the error is logged when no box can be shown");
    }
}

// Stores the lock password and the lock flag that go with it; nothing is written when they are there already.
void storeLock(TConfigBO& config, qint16 libNumber, const QString& password, bool encrypted)
{
    const auto vo = config.getConfigVO();
    const auto lib = libraryAt(config, libNumber);
    if (!lib || (lib->openPassword() == password && lib->isEncrypted() == encrypted))
        return;
    auto changed = vo->clone();
    changed->libList()[libNumber - 1]->setOpenPassword(password);
    changed->libList()[libNumber - 1]->setIsEncrypted(encrypted);
    config.saveConfigVO(changed);
}

// After a power loss a trailer being written may be neither the old nor the new one: the journal puts the new
// one there. A document whose end reads under either password with its body where it was is the walk's to finish.
void repairTrailers(LockChangeJournal& journal, const PendingLockChange& change)
{
    TCryptBO crypt;
    for (const JournaledTrailer& t : journal.trailers()) {
        win::InPlaceFile file(t.path);
        if (!file.open() || file.size() < t.change.bodyLength)
            continue; // gone or replaced since: nothing of ours to repair
        TCryptVO vo;
        QByteArray tail;
        const bool readable = crypt.readTrailer(file, vo, tail) == TCryptBO::TrailerState::Encrypted &&
                              file.size() - tail.size() == t.change.bodyLength &&
                              (vo.openPassword == change.oldPassword || vo.openPassword == change.newPassword);
        if (!readable)
            crypt.repairTrailer(file, t.change);
    }
    journal.removeTrailers();
}

// One document a line, whatever its name holds.
QString lines(const QStringList& list)
{
    QStringList shown;
    for (const QString& entry : list)
        shown << win::shownName(entry);
    return shown.join(QStringLiteral("\r\n"));
}

// The walk of a recorded change over library libNumber, then the record's new password when it went through.
LockChangeResult walk(TConfigBO& config, LockChangeJournal& journal, qint16 libNumber, const PendingLockChange& change,
                      QWidget* owner)
{
    repairTrailers(journal, change);
    frmPasswordProgress::Outcome outcome;
    {
        frmPasswordProgress progress(config, libraryAt(config, libNumber), owner);
        progress.setJournal(&journal);
        progress.Start(change.oldPassword, change.newPassword);
        outcome = progress.outcome();
    }
    if (!outcome.complete) {
        QString text = QStringLiteral("The lock password of the library was not changed in every document. The "
                                      "change will be completed at the next start.");
        if (!outcome.error.isEmpty())
            text += QStringLiteral("\r\n\r\n") + outcome.error;
        if (!outcome.unchanged.isEmpty())
            text += QStringLiteral("\r\n\r\nDocuments left unchanged:\r\n") + lines(outcome.unchanged);
        if (!outcome.damaged.isEmpty())
            text += QStringLiteral("\r\n\r\nDamaged documents, left as they were:\r\n") + lines(outcome.damaged);
        showError(config, text);
        return LockChangeResult::Incomplete;
    }
    try {
        storeLock(config, libNumber, change.newPassword, change.encryptedWith(change.newPassword));
        journal.remove();
    } catch (const win::Error& e) {
        showError(config, e.description());
        return LockChangeResult::Incomplete;
    }
    QString left;
    if (!outcome.unchanged.isEmpty())
        left = QStringLiteral("These documents were left as they were:\r\n") + lines(outcome.unchanged);
    if (!outcome.damaged.isEmpty())
        left += (left.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                QStringLiteral("These documents are damaged and were left as they were:\r\n") +
                lines(outcome.damaged);
    if (!left.isEmpty())
        showError(config, left);
    return LockChangeResult::Completed;
}

} // namespace

LockChangeResult CompletePendingLockChange(TConfigBO& config, QWidget* owner)
{
    try {
        LockChangeJournal journal(config);
        const std::optional<PendingLockChange> change = journal.read();
        if (!change)
            return LockChangeResult::Completed;
        const qint16 libNumber = findLibrary(config, *change);
        if (libNumber == 0) { // the library was removed meanwhile: nothing is left to change
            journal.remove();
            return LockChangeResult::Completed;
        }
        return walk(config, journal, libNumber, *change, owner);
    } catch (const win::Error& e) {
        showError(config, e.description());
        return LockChangeResult::NotStarted;
    }
}

LockChangeResult RunLockPasswordChange(TConfigBO& config, qint16 libNumber, const QString& oldPassword,
                                       const QString& newPassword, QWidget* owner, UnlockedRecord unlocked)
{
    try {
        LockChangeJournal journal(config);
        QString old = oldPassword;
        if (const auto pending = journal.read()) {
            const bool sameLibrary = findLibrary(config, *pending) == libNumber;
            const LockChangeResult done = CompletePendingLockChange(config, owner);
            if (done != LockChangeResult::Completed)
                return done;
            // The documents now carry the pending change's new password, whichever of the two was typed.
            if (sameLibrary && old == pending->oldPassword)
                old = pending->newPassword;
        }
        const auto lib = libraryAt(config, libNumber);
        if (!lib)
            throw win::Error(win::kErrSubscriptOutOfRange, QStringLiteral("There is no library %1.").arg(libNumber));
        PendingLockChange change;
        change.libNumber = libNumber;
        change.name = lib->name();
        change.isFtp = lib->isFtp();
        change.rootFolder = lib->rootFolder();
        change.ftpServer = lib->ftpServer();
        change.oldPassword = old;
        change.newPassword = newPassword;
        change.staysEncrypted = unlocked == UnlockedRecord::StaysEncrypted;
        journal.write(change);
        // Until every document is done the record keeps the password most of them still carry.
        storeLock(config, libNumber, old, change.encryptedWith(old));
        return walk(config, journal, libNumber, change, owner);
    } catch (const win::Error& e) {
        showError(config, e.description());
        return LockChangeResult::NotStarted;
    }
}

bool IsLockPasswordAccepted(TConfigBO& config, qint16 libNumber, const QString& password)
{
    try {
        const auto lib = libraryAt(config, libNumber);
        if (!lib)
            return false;
        if (lib->openPassword() == password)
            return true;
        LockChangeJournal journal(config);
        const auto pending = journal.read();
        return pending && !password.isEmpty() && findLibrary(config, *pending) == libNumber &&
               (password == pending->oldPassword || password == pending->newPassword);
    } catch (...) {
        win::logSwallowed(lcPassword(), "IsLockPasswordAccepted", "a password that cannot be checked opens nothing");
        return false;
    }
}
