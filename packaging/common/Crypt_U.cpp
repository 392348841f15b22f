/*
 * Runs RC4 through the platform provider over data pulled from a read callback and pushed to a
 * write callback, one block at a time. The private cryptBlocks does all the provider work. The two
 * CryptStream overloads adapt a QIODevice source to it, and CryptBytes and CryptString wrap it
 * over in-memory buffers. CryptFile wraps it over a source file and a SafeFile destination, which
 * is committed only when every block succeeded.
 */
#include "Crypt_U.h"

#include "crypt/CryptoApi.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <functional>
#include <vector>

namespace Crypt_U {
namespace {

// Default block size in bytes; only the number of provider calls depends on it, not the output.
constexpr qint64 kBlock = 512;

// The provider steps every caller goes through; read answers the next bytes (empty at the end).
bool cryptBlocks(const std::function<qint64(char*, qint64)>& read, const Sink& write, const QString& keyText,
                 bool encrypt, qint64 blockSize = kBlock)
{
    using namespace wincrypt;
    // CRYPT_VERIFYCONTEXT asks for a context without a stored key container, which is enough for
    // hashing and a session key; when it fails, nothing has been acquired and false comes back.
    HCRYPTPROV context = nullptr;
    if (!CryptAcquireContext(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    bool ok = false;
    HCRYPTHASH hash = nullptr;
    HCRYPTKEY key = nullptr;
    // The key is derived from the key text's code-page bytes, not from its UTF-16 units.
    const QByteArray keyBytes = win::toAnsi(keyText);
    if (CryptCreateHash(context, CALG_SHA1, nullptr, 0, &hash) &&
        CryptHashData(hash, reinterpret_cast<const std::uint8_t*>(keyBytes.constData()),
                      static_cast<std::uint32_t>(keyBytes.size()), 0) &&
        CryptDeriveKey(context, CALG_RC4, hash, 0, &key)) {
        ok = true;
        // A block size of zero or below is raised to one byte, so each read has room for at least
        // one byte.
        std::vector<char> block(std::size_t(std::max<qint64>(blockSize, 1)));
        char* buffer = block.data();
        const auto capacity = static_cast<std::uint32_t>(block.size());
        // ok is already true here, so an empty source ends at once with success and nothing
        // written.
        for (;;) {
            const qint64 got = read(buffer, capacity);
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            auto* data = reinterpret_cast<std::uint8_t*>(buffer);
            std::uint32_t length = static_cast<std::uint32_t>(got);
            // Final is false on every call, so the RC4 keystream carries on across blocks: cutting
            // the input into different blocks gives the same bytes.
            const bool done = encrypt ? CryptEncrypt(key, nullptr, false, 0, data, &length, capacity)
                                      : CryptDecrypt(key, nullptr, false, 0, data, &length);
            if (!done || !write(buffer, length)) {
                ok = false;
                break;
            }
        }
    }
    // Handles are released in the reverse order of their creation; the context is released on
    // every path past its acquisition.
    if (key)
        CryptDestroyKey(key);
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(context, 0);
    return ok;
}

} // namespace

bool CryptStream(QIODevice& source, QIODevice& destination, const QString& keyText, bool encrypt)
{
    return cryptBlocks([&source](char* buf, qint64 max) { return source.read(buf, max); },
                       [&destination](const char* data, qint64 size) { return destination.write(data, size) == size; },
                       keyText, encrypt);
}

bool CryptStream(QIODevice& source, const Sink& write, const QString& keyText, bool encrypt, qint64 blockSize)
{
    return cryptBlocks([&source](char* buf, qint64 max) { return source.read(buf, max); }, write, keyText, encrypt,
                       blockSize);
}

QByteArray CryptBytes(const QByteArray& data, const QString& keyText, bool encrypt)
{
    // QBuffer needs a mutable array, hence the copy of the input.
    QByteArray input = data;
    QBuffer source(&input);
    source.open(QIODevice::ReadOnly);
    QByteArray output;
    QBuffer destination(&output);
    destination.open(QIODevice::WriteOnly);
    CryptStream(source, destination, keyText, encrypt);
    return output;
}

QString CryptString(const QString& data, const QString& keyText, bool encrypt)
{
    return win::fromAnsi(CryptBytes(win::toAnsi(data), keyText, encrypt));
}

void CryptFile(const QString& source, const QString& destination, const QString& keyText, bool encrypt)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: %2").arg(source, in.errorString()));
    win::SafeFile out(destination);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(destination, out.errorString()));
    const bool ok =
        cryptBlocks([&in](char* buf, qint64 max) { return in.read(buf, max); },
                    [&out](const char* data, qint64 size) { return out.write(data, size); }, keyText, encrypt);
    // The destination is committed only after every block was written; on failure the reason comes
    // from the source when it reported an error, else from the destination.
    if (!ok || !out.commit()) {
        const QString why = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(destination, why));
    }
}

} // namespace Crypt_U
