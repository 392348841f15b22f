/*
 * Keeps the pending lock-password change on disk and answers which lock a library's documents open
 * with and are written under. The record is a set of tags with text values packed as hex, wrapped
 * in one outer tag and enciphered under the configuration key; read decodes it back. The lookups
 * match the change against the library's record as the list holds it now, found by its place, else
 * against the library passed in.
 */
#include "PLockChange.h"

#include "Logging.h"
#include "Settings.h"
#include "TConfigBO.h"
#include "TConfigLibVO.h"
#include "clsRC4.h"
#include "modString.h"
#include "win/Error.h"
#include "win/SafeFile.h"
#include "win/Swallowed.h"

#include <QFile>

namespace {

// Values are hex of their UTF-8 bytes inside the tags, so that no password text can break the record apart or
// lose characters to the code page.
QString pack(const QString& value)
{
    // For example "é" is the UTF-8 bytes C3 A9 and is stored as "c3a9", so only hex digits reach
    // the tags and the Latin-1 conversion.
    return QString::fromLatin1(value.toUtf8().toHex());
}

QString unpack(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromHex(text.toLatin1()));
}

bool sameLocation(const TConfigLibVO& a, const TConfigLibVO& b)
{
    // Server and user count only for FTP libraries, so two local libraries under one root folder
    // match whatever their FTP fields hold.
    return a.isFtp() == b.isFtp() && a.rootFolder() == b.rootFolder() &&
           (!a.isFtp() || (a.ftpServer() == b.ftpServer() && a.ftpUser() == b.ftpUser()));
}

// The record the list holds now for the library lib was read from: the one of its name at its place, else any
// at its place.
std::shared_ptr<TConfigLibVO> currentRecord(TConfigBO& config, const TConfigLibVO& lib)
{
    std::shared_ptr<TConfigLibVO> found;
    for (const auto& candidate : config.getConfigVO()->libList()) {
        if (!candidate || !sameLocation(*candidate, lib))
            continue;
        // A record of the same name wins at once; otherwise the first at the same place is kept,
        // and none gives null. With [A at X, B at X], a library C at X finds A.
        if (candidate->name() == lib.name())
            return candidate;
        if (!found)
            found = candidate;
    }
    return found;
}

} // namespace

bool PendingLockChange::names(const TConfigLibVO& lib) const
{
    // Unlike sameLocation, the FTP user is not compared, and the server only for FTP libraries.
    return lib.name() == name && lib.isFtp() == isFtp && lib.rootFolder() == rootFolder &&
           (!isFtp || lib.ftpServer() == ftpServer);
}

namespace PLockChange {

QString recordPath(TConfigBO& config)
{
    return config.GetDataFolder(config.getConfigVO()->productName()) + QStringLiteral("lockchange.dat");
}

std::optional<PendingLockChange> read(TConfigBO& config)
{
    const QString path = recordPath(config);
    QFile file(path);
    // No record means no change is pending; it is not an error.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw win::pathFileAccessError(path, file.errorString());
    QByteArray bytes = file.readAll();
    clsRC4 rc4;
    rc4.DecryptByte(bytes, settings().configKeyText);
    const QString text = QString::fromLatin1(bytes);
    // A record without its outer tag, damaged or enciphered under another key, is an error rather
    // than no change.
    if (modString::ReadTag(text, QStringLiteral("lockchange")).isEmpty())
        throw win::Error(win::kErrPathFileAccess,
                         QStringLiteral("The record of the pending lock-password change (%1) cannot be read.")
                             .arg(path));
    PendingLockChange change;
    // A missing number reads as 0; only "1" sets the flags below.
    change.libNumber = static_cast<qint16>(modString::ReadTag(text, QStringLiteral("n")).toInt());
    change.name = unpack(modString::ReadTag(text, QStringLiteral("name")));
    change.isFtp = modString::ReadTag(text, QStringLiteral("ftp")) == QLatin1String("1");
    change.rootFolder = unpack(modString::ReadTag(text, QStringLiteral("root")));
    change.ftpServer = unpack(modString::ReadTag(text, QStringLiteral("server")));
    change.oldPassword = unpack(modString::ReadTag(text, QStringLiteral("o")));
    change.newPassword = unpack(modString::ReadTag(text, QStringLiteral("d")));
    change.staysEncrypted = modString::ReadTag(text, QStringLiteral("enc")) == QLatin1String("1");
    return change;
}

void write(TConfigBO& config, const PendingLockChange& change)
{
    using modString::MakeTag;
    // A false staysEncrypted is written as an empty tag, which read takes as false, as it does any
    // value but "1".
    const QString body = MakeTag(QStringLiteral("n"), QString::number(change.libNumber)) +
                         MakeTag(QStringLiteral("name"), pack(change.name)) +
                         MakeTag(QStringLiteral("ftp"), change.isFtp ? QStringLiteral("1") : QStringLiteral("0")) +
                         MakeTag(QStringLiteral("root"), pack(change.rootFolder)) +
                         MakeTag(QStringLiteral("server"), pack(change.ftpServer)) +
                         MakeTag(QStringLiteral("o"), pack(change.oldPassword)) +
                         MakeTag(QStringLiteral("d"), pack(change.newPassword)) +
                         MakeTag(QStringLiteral("enc"), change.staysEncrypted ? QStringLiteral("1") : QString());
    QByteArray bytes = MakeTag(QStringLiteral("lockchange"), body).toLatin1();
    clsRC4 rc4;
    rc4.EncryptByte(bytes, settings().configKeyText);
    const QString path = recordPath(config);
    win::SafeFile out(path);
    // Owner-only permissions are set before the passwords are written; any failing step throws
    // with the file's reason.
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(path, out.errorString());
}

std::optional<PendingLockChange> pendingFor(TConfigBO& config, const TConfigLibVO& lib)
{
    auto change = read(config);
    if (!change)
        return std::nullopt;
    // The change is tested against the record the list holds now at the library's place, so its
    // current fields decide; lib itself is used when the list has none there.
    const auto record = currentRecord(config, lib);
    if (!change->names(record ? *record : lib))
        return std::nullopt;
    return change;
}

std::optional<PendingLockChange> pendingForOpening(TConfigBO& config, const TConfigLibVO& lib)
{
    try {
        return pendingFor(config, lib);
    } catch (...) {
        // Any failure, not only win::Error, is logged and taken as no pending change.
        win::logSwallowed(lcConfig(), "PLockChange::pendingForOpening", "only the library's own lock opens it");
        return std::nullopt;
    }
}

bool opens(TConfigBO& config, const TConfigLibVO& lib, const QString& password)
{
    // The library's own password is tested first, so a match needs no read of the record.
    if (lib.openPassword() == password)
        return true;
    const auto change = pendingForOpening(config, lib);
    return change && change->carries(password);
}

LibraryLock currentLock(TConfigBO& config, const TConfigLibVO& lib)
{
    const auto record = currentRecord(config, lib);
    const TConfigLibVO& now = record ? *record : lib;
    // This read is not guarded: a record that cannot be read throws instead of falling back to the
    // library's own lock.
    if (const auto change = read(config); change && change->names(now)) {
        // An unlocking change has an empty new password, so the old one is used and the walk still
        // finds the document under the lock it removes; with both empty, the record's own lock
        // decides.
        const QString& password = change->newPassword.isEmpty() ? change->oldPassword : change->newPassword;
        if (!password.isEmpty())
            return {true, password};
    }
    // A record marked encrypted with an empty password gives {false, ""}: a document is enciphered
    // only when there is a password.
    return {now.isEncrypted() && !now.openPassword().isEmpty(), now.openPassword()};
}

} // namespace PLockChange
