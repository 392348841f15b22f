/*
 * Builds the provider calls on Qt's SHA-1 and a local RC4. A context is an empty token, a hash
 * object gathers bytes until a key is derived from it, and a key object holds the scheduled RC4
 * state beside a running copy. Encryption and decryption share one path, since XOR with the
 * keystream undoes itself. Releasing a context frees none of the hashes or keys made from it.
 */
#include "CryptoApi.h"

#include "Rc4.h"

#include <QCryptographicHash>

namespace wincrypt {

struct CryptContext
{
};

struct CryptHashObject
{
    CryptContext* context;
    QCryptographicHash sha1{QCryptographicHash::Sha1};
};

struct CryptKeyObject
{
    CryptContext* context;
    Rc4 initial;
    Rc4 running;
};

namespace {
constexpr int kRc4KeyBytes = 16;
}

bool CryptAcquireContext(HCRYPTPROV* context, const char* container, const char* provider, std::uint32_t type,
                         std::uint32_t flags)
{
    // Any container or provider name, any other type and any other flag is refused, so only the
    // verify-context form opens.
    if (!context || container || provider || type != PROV_RSA_FULL || flags != CRYPT_VERIFYCONTEXT)
        return false;
    *context = new CryptContext;
    return true;
}

bool CryptReleaseContext(HCRYPTPROV context, std::uint32_t flags)
{
    // Hashes and keys made from the context keep working after it is released, as on the platform.
    if (!context || flags != 0)
        return false;
    delete context;
    return true;
}

bool CryptCreateHash(HCRYPTPROV context, ALG_ID algorithm, HCRYPTKEY key, std::uint32_t flags, HCRYPTHASH* hash)
{
    if (!context || !hash || algorithm != CALG_SHA1 || key || flags != 0)
        return false;
    *hash = new CryptHashObject{context};
    return true;
}

bool CryptHashData(HCRYPTHASH hash, const std::uint8_t* data, std::uint32_t length, std::uint32_t flags)
{
    if (!hash || (!data && length > 0) || flags != 0)
        return false;
    hash->sha1.addData(QByteArrayView(data, length));
    return true;
}

bool CryptDestroyHash(HCRYPTHASH hash)
{
    if (!hash)
        return false;
    delete hash;
    return true;
}

bool CryptDeriveKey(HCRYPTPROV context, ALG_ID algorithm, HCRYPTHASH hash, std::uint32_t flags, HCRYPTKEY* key)
{
    if (!context || !hash || !key || algorithm != CALG_RC4 || flags != 0)
        return false;
    const QByteArray digest = hash->sha1.result();
    auto* made = new CryptKeyObject{context, {}, {}};
    // Of the 20-byte digest only the first kRc4KeyBytes are scheduled.
    made->initial.schedule(reinterpret_cast<const std::uint8_t*>(digest.constData()), kRc4KeyBytes);
    // running starts as a copy of initial, so the schedule survives encryption and a final call
    // can rewind to it.
    made->running = made->initial;
    *key = made;
    return true;
}

bool CryptDestroyKey(HCRYPTKEY key)
{
    if (!key)
        return false;
    delete key;
    return true;
}

namespace {
// A hash handle, nonzero flags or a null buffer with a nonzero length is refused before any byte
// is touched.
bool run(HCRYPTKEY key, HCRYPTHASH hash, bool final, std::uint32_t flags, std::uint8_t* data, std::uint32_t length)
{
    if (!key || hash || flags != 0 || (!data && length > 0))
        return false;
    // Without final the stream continues: enciphering 5 and then 3 bytes gives the same result as
    // 8 bytes at once.
    key->running.process(data, length);
    if (final)
        key->running = key->initial;
    return true;
}
} // namespace

bool CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, bool final, std::uint32_t flags, std::uint8_t* data,
                  std::uint32_t* length, std::uint32_t bufferLength)
{
    // RC4 keeps the length unchanged, so the only check is that the data fits the buffer.
    if (!length || *length > bufferLength)
        return false;
    return run(key, hash, final, flags, data, *length);
}

bool CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, bool final, std::uint32_t flags, std::uint8_t* data,
                  std::uint32_t* length)
{
    if (!length)
        return false;
    return run(key, hash, final, flags, data, *length);
}

} // namespace wincrypt
