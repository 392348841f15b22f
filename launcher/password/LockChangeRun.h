#pragma once

#include <QString>

class QWidget;
class TConfigBO;

// Changing a library's lock password: the one entry the launcher's windows call (the Password button through
// frmPasswordModify, the library dialog after an add or an edit that set, changed or removed the lock).
//
// The change is first written to a journal (LockChangeJournal); the library record keeps the old password while
// every document is re-keyed, encrypted or decrypted, and takes the new one only when every document was visited
// without an error. Until then both passwords open the library
// (IsLockPasswordAccepted) and the change is completed at the next start (CompletePendingLockChange) or before
// the next change.
enum class LockChangeResult
{
    Completed,  // every document carries the new password; the record holds it
    Incomplete, // some documents were left unchanged; a message named them and the change stays pending
    NotStarted, // nothing was changed (the change could not be recorded); a message said why
};

// What the record holds once an empty new lock password has unlocked every document: the library dialog's
// "Encrypted: No" clears the flag; the Password button leaves the library marked encrypted with an empty lock.
enum class UnlockedRecord
{
    NotEncrypted,
    StaysEncrypted,
};

// Walks library libNumber (1-based in the library list) from oldPassword to newPassword, showing the progress
// window over owner. An empty old password locks the documents (encrypts them), an empty new one unlocks them.
// Completes a pending change first; when that stays incomplete the new change is not started.
LockChangeResult RunLockPasswordChange(TConfigBO& config, qint16 libNumber, const QString& oldPassword,
                                       const QString& newPassword, QWidget* owner = nullptr,
                                       UnlockedRecord unlocked = UnlockedRecord::NotEncrypted);

// Completes a change that was cut short. Completed when none is pending (or its library no longer exists).
LockChangeResult CompletePendingLockChange(TConfigBO& config, QWidget* owner = nullptr);

// Whether the password opens library libNumber: its stored lock password, or either password of a change
// pending over it.
bool IsLockPasswordAccepted(TConfigBO& config, qint16 libNumber, const QString& password);
