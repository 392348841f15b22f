#include "OpenPassword.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace OpenPassword {
namespace {

const QString kScheme = QStringLiteral("S256");

QByteArray digest(const QByteArray& salt, const QString& password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result();
}

} // namespace

QString hash(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return kScheme + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') +
           QString::fromLatin1(digest(salt, password).toHex());
}

bool matches(const QString& stored, const QString& typed)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != kScheme)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[1].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[2].toLatin1());
    if (salt.size() != 16 || expected.size() != 32)
        return false;
    const QByteArray actual = digest(salt, typed);
    unsigned char diff = 0;
    for (int i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

QString documentKey(const QString& packagingKeyText, const QString& password)
{
    return packagingKeyText + password;
}

} // namespace OpenPassword
