#include "crypt/CryptoApi.h"
#include "TestEnv.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace wincrypt;

namespace {

// The provider steps a caller makes: SHA-1 of the key text, RC4 key derived from it.
struct DerivedKey
{
    HCRYPTPROV context = nullptr;
    HCRYPTKEY key = nullptr;
    explicit DerivedKey(const QByteArray& keyText)
    {
        HCRYPTHASH hash = nullptr;
        EXPECT_TRUE(CryptAcquireContext(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
        EXPECT_TRUE(CryptCreateHash(context, CALG_SHA1, nullptr, 0, &hash));
        EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const std::uint8_t*>(keyText.constData()),
                                  std::uint32_t(keyText.size()), 0));
        EXPECT_TRUE(CryptDeriveKey(context, CALG_RC4, hash, 0, &key));
        EXPECT_TRUE(CryptDestroyHash(hash)); // the key outlives its hash
    }
    ~DerivedKey()
    {
        CryptDestroyKey(key);
        CryptReleaseContext(context, 0);
    }
    QByteArray run(QByteArray data, bool final = false)
    {
        std::uint32_t length = std::uint32_t(data.size());
        EXPECT_TRUE(
            CryptEncrypt(key, nullptr, final, 0, reinterpret_cast<std::uint8_t*>(data.data()), &length, length));
        return data;
    }
};

} // namespace

// Known answer computed apart from this code (hashlib and openssl enc -rc4 with the first 16 digest bytes, no salt).
TEST(CryptoApi, KeyIsFirstSixteenDigestBytesWithoutSalt)
{
    DerivedKey k("http://www.quillmarsh.org");
    EXPECT_EQ(k.run("The quick brown fox").toHex(), QByteArray("1c31d27006601eee85e7e02f4a0a9bfcb6c137"));
}

TEST(CryptoApi, BlocksContinueOneKeystreamUntilFinal)
{
    const QByteArray data = testsupport::patternBytes(1500);
    DerivedKey whole("key text");
    const QByteArray onePass = whole.run(data);

    DerivedKey blocks("key text");
    QByteArray joined;
    for (qsizetype at = 0; at < data.size(); at += 512)
        joined += blocks.run(data.mid(at, 512));
    EXPECT_EQ(joined, onePass);

    // Decrypting is the same stream; a final call starts the key over.
    DerivedKey k("key text");
    QByteArray buffer = onePass.left(100);
    std::uint32_t length = 100;
    ASSERT_TRUE(CryptDecrypt(k.key, nullptr, true, 0, reinterpret_cast<std::uint8_t*>(buffer.data()), &length));
    EXPECT_EQ(buffer, data.left(100));
    EXPECT_EQ(k.run(data.left(10)), onePass.left(10));
}

TEST(CryptoApi, RefusesWhatItDoesNotOffer)
{
    HCRYPTPROV context = nullptr;
    EXPECT_FALSE(CryptAcquireContext(&context, "container", nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_FALSE(CryptAcquireContext(&context, nullptr, nullptr, 24, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptAcquireContext(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTHASH hash = nullptr;
    EXPECT_FALSE(CryptCreateHash(context, 0x800C /* SHA-256 */, nullptr, 0, &hash));
    ASSERT_TRUE(CryptCreateHash(context, CALG_SHA1, nullptr, 0, &hash));
    HCRYPTKEY key = nullptr;
    EXPECT_FALSE(CryptDeriveKey(context, CALG_RC4, hash, 0x00800000 /* a key length */, &key));
    ASSERT_TRUE(CryptDeriveKey(context, CALG_RC4, hash, 0, &key));
    std::uint8_t data[8] = {};
    std::uint32_t length = 8;
    EXPECT_FALSE(CryptEncrypt(key, nullptr, false, 0, data, &length, 4)); // buffer shorter than the data
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptReleaseContext(context, 0));
}
