/*
 * Registers three benchmark tasks that drive TCryptBO: encrypting a file with a fixed record,
 * decrypting one, and changing an encrypted file's lock password, then checking that the change
 * took.
 */
#include "TCryptBO.h"
#include "Tasks.h"

#include <cstdio>

namespace {

TCryptVO benchRecord(const QString& lockPassword)
{
    // The same lock password serves both the open and decrypt passwords, the record is marked as a
    // library, and every right is granted.
    TCryptVO vo;
    vo.islibrary = true;
    vo.password = QStringLiteral("BENCHMARKKEY");
    vo.openPassword = lockPassword;
    vo.decryptPassword = lockPassword;
    vo.canCopy = vo.canFormat = vo.canPrint = vo.canSave = vo.canSaveas = vo.canUpdate = true;
    return vo;
}

} // namespace

// crypt-encrypt-file <plain> <encrypted>
static TaskRegistration encrypt("crypt-encrypt-file", [](const QStringList& args) {
    TCryptBO bo;
    bo.EncryptFile(args.value(0), args.value(1), benchRecord(QStringLiteral("lock")));
    return 0;
});

// crypt-decrypt-file <encrypted> <plain>
static TaskRegistration decrypt("crypt-decrypt-file", [](const QStringList& args) {
    TCryptBO bo;
    TCryptVO vo;
    bo.DecryptFile(args.value(0), args.value(1), &vo);
    // Success is judged only by a positive cfgsize left in the record.
    return vo.cfgsize > 0 ? 0 : 1;
});

// crypt-change-password <encrypted>: flips the lock password between "lock" and "other", so that repeated runs
// each re-key the file.
static TaskRegistration rekey("crypt-change-password", [](const QStringList& args) {
    TCryptBO bo;
    TCryptVO vo;
    // A file that checkCrypted does not accept ends with 1.
    if (!bo.checkCrypted(args.value(0), &vo))
        return 1;
    // Any password other than "lock" changes to "lock".
    const QString next = vo.openPassword == QLatin1String("lock") ? QStringLiteral("other") : QStringLiteral("lock");
    bo.ChangeCryptPassword(args.value(0), vo.openPassword, next);
    TCryptVO after;
    // The file is read again so that the task fails unless the stored password is the new one.
    if (!bo.checkCrypted(args.value(0), &after) || after.openPassword != next) {
        std::fprintf(stderr, "the lock password did not change\n");
        return 1;
    }
    return 0;
});
