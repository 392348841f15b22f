/*
 * Seals a document body under a password and opens it again. seal writes the marker, a random
 * 16-byte salt, a 32-byte SHA-256 check value and the RC4-enciphered body, in that order, and open
 * reads the same offsets back. The check value and the key come from the same salt and password
 * but a different purpose text, so they never coincide.
 */
#include "office/PasswordEnvelope.h"

#include "crypt/Rc4.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace office {

namespace {

const QByteArray kMagic("SIMOFFPW\x01", 9);
constexpr int kSaltSize = 16;
constexpr int kCheckSize = 32;

QByteArray derive(const QByteArray& salt, const char* purpose, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(QByteArray(purpose));
    hash.addData(password.toUtf8());
    return hash.result();
}

QByteArray cipher(QByteArray data, const QByteArray& key)
{
    wincrypt::Rc4 rc4(reinterpret_cast<const std::uint8_t*>(key.constData()), static_cast<std::size_t>(key.size()));
    // The first bytes of an RC4 keystream are its weakest; they are dropped.
    QByteArray skip(1024, '\0');
    rc4.process(skip.data(), static_cast<std::size_t>(skip.size()));
    rc4.process(data.data(), static_cast<std::size_t>(data.size()));
    return data;
}

} // namespace

bool PasswordEnvelope::isSealed(const QByteArray& file)
{
    // The marker plus the full salt and check value (9 + 16 + 32 = 57 bytes) must be present
    // before any field is read; an empty body still counts as sealed.
    return file.startsWith(kMagic) && file.size() >= kMagic.size() + kSaltSize + kCheckSize;
}

QByteArray PasswordEnvelope::seal(const QByteArray& body, const QString& password)
{
    QByteArray salt(kSaltSize, '\0');
    // fillRange writes 32-bit words, so the 16-byte salt takes 16 / 4 = 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltSize / 4);
    return kMagic + salt + derive(salt, "check", password) + cipher(body, derive(salt, "key", password));
}

std::optional<QByteArray> PasswordEnvelope::open(QByteArray file, const QString& password)
{
    if (!isSealed(file))
        return std::nullopt;
    const QByteArray salt = file.mid(kMagic.size(), kSaltSize);
    const QByteArray check = file.mid(kMagic.size() + kSaltSize, kCheckSize);
    // A wrong password gives a different check value, so the body is never deciphered with a wrong
    // key.
    if (derive(salt, "check", password) != check)
        return std::nullopt;
    const QByteArray key = derive(salt, "key", password);
    file.remove(0, kMagic.size() + kSaltSize + kCheckSize);
    // RC4 is symmetric, so the same cipher that sealed the body deciphers it in place.
    return cipher(std::move(file), key);
}

} // namespace office
