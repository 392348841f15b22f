/*
 * Reads and authenticates the resources of a packaged viewer. read locates the three resources and
 * checks their sizes and the property text without the password, then returns handles to the rest.
 * tagMatches rebuilds the HMAC with Tag, streams the document resource into it through TagSink,
 * and compares the result with the stored tag. Tag wraps an OpenSSL MAC context that must take the
 * property resource first, then the document in order, then one result call.
 */
#include "PackagedDocument.h"

#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "win/CodePage.h"
#include "win/Error.h"

#include <QtEndian>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace PackagedDocument {
namespace {

[[noreturn]] void damaged(const QString& why)
{
    throw win::Error(win::kErrPathFileAccess, why);
}

[[noreturn]] void cryptoFailed()
{
    throw win::Error(win::kErrCryptoFailed, QStringLiteral("The cryptographic library failed"));
}

// Feeds the tag with what is copied into it.
class TagSink : public QIODevice
{
public:
    // Opened write-only at construction, so copyTo can write into it with no further call.
    explicit TagSink(Tag& tag) : m_tag(tag) { open(QIODevice::WriteOnly); }

protected:
    // Reading is refused; the device only forwards what is written to it.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_tag.add(data, size);
        return size;
    }

private:
    Tag& m_tag;
};

} // namespace

Tag::Tag(const QByteArray& tagKey, const QByteArray& propertyResource)
{
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac)
        cryptoFailed();
    m_context = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!m_context || EVP_MAC_init(m_context, reinterpret_cast<const unsigned char*>(tagKey.constData()),
                                   size_t(tagKey.size()), params) != 1)
        cryptoFailed();
    // An 8-byte little-endian length comes before the property bytes, so bytes cannot be moved
    // between the property and the document without changing the tag.
    char length[8];
    qToLittleEndian<quint64>(quint64(propertyResource.size()), length);
    add(length, sizeof length);
    add(propertyResource.constData(), propertyResource.size());
}

Tag::~Tag()
{
    EVP_MAC_CTX_free(m_context);
}

void Tag::add(const char* data, qint64 size)
{
    if (EVP_MAC_update(m_context, reinterpret_cast<const unsigned char*>(data), size_t(size)) != 1)
        cryptoFailed();
}

QByteArray Tag::result()
{
    QByteArray out(kTagSize, Qt::Uninitialized);
    size_t length = 0;
    // The length check refuses any digest other than the 32 bytes the tag format expects.
    if (EVP_MAC_final(m_context, reinterpret_cast<unsigned char*>(out.data()), &length, size_t(out.size())) != 1 ||
        qint64(length) != kTagSize)
        cryptoFailed();
    return out;
}

Contents read(const win::DataResources& resources, const QString& packagingKeyText)
{
    const auto property = resources.find(win::RT_RCDATA, kProperty, win::LANG_NEUTRAL);
    const auto document = resources.find(win::RT_RCDATA, kDocument, win::LANG_NEUTRAL);
    const auto tag = resources.find(win::RT_RCDATA, kTag, win::LANG_NEUTRAL);
    Contents out;
    // No resource at all means a stub as shipped: packed stays false and nothing is thrown.
    if (!property && !document && !tag)
        return out;
    if (!property || !document || !tag)
        damaged(QStringLiteral("a part of its document is missing"));
    // Sizes come from the resource table, so a bad tag or an oversized property is refused before
    // anything is loaded.
    if (tag->size != kTagSize)
        damaged(QStringLiteral("its seal is damaged"));
    if (property->size < 2 || property->size > kMaxPropertySize)
        damaged(QStringLiteral("its properties are damaged"));
    out.propertyResource = resources.load(*property);
    // propertyResource keeps the bytes as stored, terminating 0 included, because the tag is
    // computed over them; only the copy is trimmed and deciphered.
    QByteArray cipher = out.propertyResource;
    if (!cipher.endsWith('\0'))
        damaged(QStringLiteral("its properties are damaged"));
    cipher.chop(1);
    const QString text = win::fromAnsi(Crypt_U::CryptBytes(cipher, packagingKeyText, false));
    out.ext = GetTagValue(text, QStringLiteral("ext"));
    out.storedPassword = GetTagValue(text, QStringLiteral("o"));
    // A cost far above the one Deploy writes is refused here, before any try could keep the viewer busy.
    if (!OpenPassword::wellFormed(out.storedPassword))
        damaged(QStringLiteral("its properties are damaged"));
    out.document = *document;
    out.tag = *tag;
    out.packed = true;
    return out;
}

bool tagMatches(const win::DataResources& resources, const Contents& contents, const QByteArray& tagKey)
{
    Tag tag(tagKey, contents.propertyResource);
    TagSink sink(tag);
    resources.copyTo(contents.document, sink);
    const QByteArray expected = tag.result();
    const QByteArray stored = resources.load(contents.tag);
    return stored.size() == kTagSize && CRYPTO_memcmp(stored.constData(), expected.constData(), kTagSize) == 0;
}

QString damagedMessage(const QString& why)
{
    return QStringLiteral("This program is damaged and cannot show its document (%1).").arg(why);
}

} // namespace PackagedDocument
