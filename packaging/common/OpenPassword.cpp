/*
 * Derives, checks and stores open-password material with OpenSSL. seal draws a salt and runs
 * derive, writing the cost, salt and check value into one text. unlock parses that text, runs
 * derive again with the typed password and returns the keys only when the check values match.
 * derive performs the single PBKDF2 run and splits its result into the check value and the two
 * keys with labelled HMACs.
 */
#include "OpenPassword.h"

#include "win/Error.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace OpenPassword {
namespace {

// The first field of the stored text; parse refuses any other.
const QString kScheme = QStringLiteral("PBKDF2-SHA256");
constexpr int kSaltSize = 16;
constexpr int kSize = 32;

struct Derived
{
    QByteArray check;
    Keys keys;
};

struct Parsed
{
    quint32 cost = 0;
    QByteArray salt;
    QByteArray check;
};

// HMAC-SHA256 of a fixed label under key; different labels give values that cannot be computed
// from one another, which is how one master yields three.
QByteArray hmac(const QByteArray& key, const char* label)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(label),
              std::strlen(label), out, &length))
        throw win::Error(win::kErrCryptoFailed, QStringLiteral("The cryptographic library failed"));
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

// One slow derivation, then cheap, independent values from its result: the check that is stored, and the
// secret and the tag key that are not. Knowing the check tells nothing about the others.
Derived derive(const QString& password, const QByteArray& salt, quint32 cost)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray master(kSize, Qt::Uninitialized);
    // int(cost) cannot overflow for the costs parse accepts, since kMaxCost is 6,000,000.
    if (PKCS5_PBKDF2_HMAC(bytes.constData(), bytes.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), int(cost), EVP_sha256(), kSize,
                          reinterpret_cast<unsigned char*>(master.data())) != 1)
        throw win::Error(win::kErrCryptoFailed, QStringLiteral("The cryptographic library failed"));
    Derived d{hmac(master, "open password check"), {hmac(master, "document key"), hmac(master, "document tag")}};
    // The master bytes are wiped once the three values exist; only values derived from it leave
    // the function.
    OPENSSL_cleanse(master.data(), master.size());
    return d;
}

} // namespace

Sealed seal(const QString& password, quint32 cost)
{
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()) != 1)
        throw win::Error(win::kErrCryptoFailed, QStringLiteral("No random salt can be had"));
    const Derived d = derive(password, salt, cost);
    return {kScheme + QLatin1Char('$') + QString::number(cost) + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) +
                QLatin1Char('$') + QString::fromLatin1(d.check.toHex()),
            d.keys};
}

namespace {

bool isHex(const QString& text, qsizetype digits)
{
    // Only lowercase hex digits count, matching what toHex writes; a stored text with uppercase
    // digits is refused as not well formed.
    return text.size() == digits &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

std::optional<Parsed> parse(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Exactly four fields are accepted, so any extra '$' in the text makes it malformed.
    if (parts.size() != 4 || parts[0] != kScheme || !isHex(parts[2], 2 * kSaltSize) || !isHex(parts[3], 2 * kSize))
        return std::nullopt;
    bool ok = false;
    const uint cost = parts[1].toUInt(&ok);
    if (!ok || cost == 0 || cost > kMaxCost)
        return std::nullopt;
    return Parsed{cost, QByteArray::fromHex(parts[2].toLatin1()), QByteArray::fromHex(parts[3].toLatin1())};
}

} // namespace

bool wellFormed(const QString& stored)
{
    return parse(stored).has_value();
}

std::optional<Keys> unlock(const QString& stored, const QString& typed)
{
    const auto parsed = parse(stored);
    if (!parsed)
        return std::nullopt;
    const Derived d = derive(typed, parsed->salt, parsed->cost);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; both sides are kSize bytes,
    // from derive's HMAC and from parse's 64 checked hex digits.
    if (CRYPTO_memcmp(d.check.constData(), parsed->check.constData(), kSize) != 0)
        return std::nullopt;
    return d.keys;
}

QString documentKey(const QString& packagingKeyText, const QByteArray& secret)
{
    return packagingKeyText + QString::fromLatin1(secret.toHex());
}

} // namespace OpenPassword
