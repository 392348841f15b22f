#include "PasswordJournal.h"

#include "Settings.h"
#include "TConfigBO.h"
#include "clsRC4.h"
#include "modString.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kJournalName = QStringLiteral("lockchange.dat");
// Values are hex of their UTF-8 bytes inside the tags, so that no password text can break the record apart or
// lose characters to the code page.
QString pack(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toHex());
}

QString unpack(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromHex(text.toLatin1()));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool PendingLockChange::names(const TConfigLibVO& lib) const
{
    return lib.name() == name && lib.isFtp() == isFtp && lib.rootFolder() == rootFolder &&
           (!isFtp || lib.ftpServer() == ftpServer);
}

PasswordJournal::PasswordJournal(TConfigBO& config) : m_config(config) {}

QString PasswordJournal::path() const
{
    return m_config.GetDataFolder(m_config.getConfigVO()->productName()) + kJournalName;
}

std::optional<PendingLockChange> PasswordJournal::read()
{
    m_error.clear();
    QFile file(path());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    clsRC4 rc4;
    rc4.DecryptByte(bytes, settings().configKeyText);
    const QString text = QString::fromLatin1(bytes);
    if (modString::ReadTag(text, QStringLiteral("lockchange")).isEmpty()) {
        m_error = QStringLiteral("The record of the pending lock-password change (%1) cannot be read.").arg(path());
        return std::nullopt;
    }
    PendingLockChange change;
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

void PasswordJournal::write(const PendingLockChange& change)
{
    using modString::MakeTag;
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
    const QString target = path();
    win::SafeFile out(target);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.write(bytes) ||
        !out.commit())
        throw win::pathFileAccessError(target, out.errorString());
    syncFolder(QFileInfo(target).absolutePath());
}

void PasswordJournal::remove()
{
    const QString target = path();
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        throw win::pathFileAccessError(target, qt_error_string(errno));
    syncFolder(QFileInfo(target).absolutePath());
}
