/*
 * Tests the packaging helpers: RC4 encryption of byte strings, text and files, the private
 * temporary-file naming, reading a tag's value out of marked-up text, and the salted sealing of an
 * open password. The file tests build their paths from the fixture's work() prefix. They compare
 * CryptFile's output against one RC4 pass over the whole plaintext, keyed from the same SHA-1
 * digest. The password tests seal a password, unlock it with the right text and with near misses,
 * and then change one '$'-separated field of the stored text at a time to show that every field
 * takes part in the check.
 */
#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "TestEnv.h"
#include "Utility_U.h"
#include "crypt/Rc4.h"
#include "win/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Crypt_U;
using testsupport::patternBytes;
using testsupport::readFile;

class PackagingUnits : public testsupport::IsolatedTest
{
};

TEST(CryptU, StringKnownAnswerAndInverse)
{
    // Computed apart from this code: RC4 under the first 16 bytes of SHA-1 of the key text.
    EXPECT_EQ(CryptBytes("The quick brown fox", QStringLiteral("http://www.quillmarsh.org"), true).toHex(),
              QByteArray("1c31d27006601eee85e7e02f4a0a9bfcb6c137"));
    // The text holds a non-ASCII character, so the round trip also covers characters outside
    // Latin-1.
    const QString text = QString::fromUtf8("<k>word</k><o>p\xC3\xA4ss</o>");
    const QString once = CryptString(text, QStringLiteral("key"), true);
    // Encrypting text keeps its length in characters, so the result is not the hex or base64 form
    // of the bytes.
    EXPECT_EQ(once.size(), text.size());
    EXPECT_NE(once, text);
    EXPECT_EQ(CryptString(once, QStringLiteral("key"), false), text);
}

TEST_F(PackagingUnits, FilesRoundTripAndEqualOnePassOverTheWhole)
{
    // The key joins the base text and the secret with no separator, and the expected output is
    // built from exactly this text.
    const QString key = QStringLiteral("http://www.quillmarsh.orgsecret");
    // Only the first 16 bytes of this 20-byte SHA-1 digest key the reference RC4 below, matching
    // the known-answer comment above.
    const QByteArray digest = QCryptographicHash::hash(key.toLatin1(), QCryptographicHash::Sha1);
    // The sizes cover empty, one byte, and 511, 512 and 513 around a 512 boundary. Matching a
    // single pass over the whole buffer shows the keystream carries on across however the file is
    // read.
    for (qint64 size : {0, 1, 511, 512, 513, 5000}) {
        // The size doubles as the pattern's seed, so each size gets different contents.
        const QByteArray plain = patternBytes(size, unsigned(size));
        const QString source = work() + QStringLiteral("plain"), cipher = work() + QStringLiteral("cipher"),
                      back = work() + QStringLiteral("back");
        testsupport::writeFile(source, plain);
        CryptFile(source, cipher, key, true);
        QByteArray expected = plain;
        // A fresh Rc4 object starts its keystream at the beginning, as CryptFile must do for every
        // file.
        wincrypt::Rc4(reinterpret_cast<const std::uint8_t*>(digest.constData()), 16)
            .process(expected.data(), std::size_t(expected.size()));
        EXPECT_EQ(readFile(cipher), expected) << size;
        CryptFile(cipher, back, key, false);
        EXPECT_EQ(readFile(back), plain) << size;
        // The 0x0777 mask keeps Qt's user, group and other bits and drops the owner bits, so the
        // check is that the decrypted file has user read and write only.
        EXPECT_EQ(QFileInfo(back).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
}

TEST_F(PackagingUnits, CryptFileErrorsLeaveTheDestination)
{
    const QString dest = work() + QStringLiteral("dest");
    testsupport::writeFile(dest, "kept");
    // A missing source must throw before the destination is opened for writing, because the
    // existing "kept" contents are read back unchanged afterwards.
    EXPECT_THROW(CryptFile(work() + QStringLiteral("missing"), dest, QStringLiteral("k"), true), win::Error);
    EXPECT_EQ(readFile(dest), QByteArray("kept"));
    testsupport::writeFile(work() + QStringLiteral("src"), "abc");
    // A destination in a folder that does not exist is a failure that throws, not a silent no-op.
    EXPECT_THROW(
        CryptFile(work() + QStringLiteral("src"), work() + QStringLiteral("no/such/dir/x"), QStringLiteral("k"), true),
        win::Error);
}

TEST_F(PackagingUnits, NewTempFileNameIsCreatedExclusivelyInThePrivateFolder)
{
    const QString folder = Utility_U::GetTempDirectory();
    // The name is '$' followed by ten characters from 1-9, A-N, P-Z and '_' (no 0 and no O), then
    // the suffix.
    const QRegularExpression form(QStringLiteral("^\\$[1-9A-NP-Z_]{10}\\.tmp$"));
    const QString a = Utility_U::NewTempFileName(QStringLiteral(".tmp"));
    const QString b = Utility_U::NewTempFileName(QStringLiteral(".tmp"));
    // The suffix is appended exactly as given, with no dot added, as the regex on this name
    // checks.
    const QString glued = Utility_U::NewTempFileName(QStringLiteral("ppt"));
    EXPECT_NE(a, b);
    for (const QString& path : {a, b}) {
        const QFileInfo info(path);
        // absolutePath has no trailing slash, while GetTempDirectory returns the folder with one.
        EXPECT_EQ(info.absolutePath() + QLatin1Char('/'), folder);
        EXPECT_TRUE(form.match(info.fileName()).hasMatch()) << path.toStdString();
        // The file already exists when its name is returned, so a second call cannot hand out the
        // same name.
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/\\$[1-9A-NP-Z_]{10}ppt$")).match(glued).hasMatch());
    // The temp folder itself is user read, write and execute only, with no group or other bits.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    Utility_U::ForceDeleteFile(a);
    Utility_U::ForceDeleteFile(a); // a missing file is no failure
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST(GetTagValue, Cases)
{
    struct Case
    {
        const char* text;
        const char* tag;
        const char* value;
    };
    // GetTagValue takes the first opening tag and the first closing text, is case-sensitive, and
    // returns empty for an unclosed tag, an empty value or a closing text found before the opening
    // one.
    const Case cases[] = {
        {"<o>abc</o>", "o", "abc"},
        {"<ext>doc</ext><o>abc</o>", "o", "abc"},
        {"</o><o>abc</o>", "o", ""}, // the first closing text stands before the opening one
        {"<o>abc", "o", ""},         // never closed
        {"<O>abc</O>", "o", ""},     // case-sensitive
        {"<o></o>", "o", ""},
        {"<o>a</o><o>b</o>", "o", "a"},
        {"<s>/x y/a.doc</s><k>word</k>", "s", "/x y/a.doc"},
        {"<o>pa</o>ss</o>", "o", "pa"}, // a value holding its own closing text is cut there
        {"<ext></ext><e>/p/R.exe</e>", "e", "/p/R.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTagValue(QString::fromUtf8(c.text), QString::fromUtf8(c.tag)), QString::fromUtf8(c.value))
            << c.text;
}

TEST(OpenPassword, SealedPasswordUnlocksOnlyWithItself)
{
    // 1000 iterations keep the test fast and show up as the second '$' field of the stored text.
    constexpr quint32 cost = 1000; // the form, not the price, is under test here
    const OpenPassword::Sealed a = OpenPassword::seal(QStringLiteral("Secret"), cost);
    const OpenPassword::Sealed b = OpenPassword::seal(QStringLiteral("Secret"), cost);
    EXPECT_NE(a.stored, b.stored); // fresh salt each time
    EXPECT_NE(a.keys.secret, b.keys.secret);
    // Both derived keys are 32 bytes. They differ from each other, so one derivation yields two
    // separate keys.
    EXPECT_EQ(a.keys.secret.size(), 32);
    EXPECT_EQ(a.keys.tagKey.size(), 32);
    EXPECT_NE(a.keys.tagKey, a.keys.secret);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PBKDF2-SHA256\\$1000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"))
                    .match(a.stored)
                    .hasMatch())
        << a.stored.toStdString();
    // Unlocking re-derives the same two keys that sealing returned, for each of the two salts.
    for (const OpenPassword::Sealed* sealed : {&a, &b}) {
        EXPECT_TRUE(OpenPassword::wellFormed(sealed->stored));
        const auto keys = OpenPassword::unlock(sealed->stored, QStringLiteral("Secret"));
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->secret, sealed->keys.secret);
        EXPECT_EQ(keys->tagKey, sealed->keys.tagKey);
    }
    // A case change, the empty text, a trailing space and a dropped last character all fail.
    for (const char* wrong : {"secret", "", "Secret ", "Secre"})
        EXPECT_FALSE(OpenPassword::unlock(a.stored, QString::fromUtf8(wrong))) << wrong;

    // The cost and the salt are part of what is checked; texts of another form never unlock.
    QStringList parts = a.stored.split(QLatin1Char('$'));
    // Rebuilds the stored text with field `at` replaced. Fields are 0 scheme, 1 cost, 2 salt, 3
    // hash.
    const auto with = [&](int at, const QString& value) {
        QStringList changed = parts;
        changed[at] = value;
        return changed.join(QLatin1Char('$'));
    };
    // Each entry breaks one thing: a cost off by one, a zero cost, a cost above kMaxCost, a zeroed
    // salt, another scheme name, plain texts that are not in the form, and an extra empty field.
    const QString others[] = {with(1, QStringLiteral("1001")),
                              with(1, QStringLiteral("0")),
                              with(1, QString::number(OpenPassword::kMaxCost + 1ull)),
                              with(2, QString(32, QLatin1Char('0'))),
                              with(0, QStringLiteral("S256")),
                              QStringLiteral("Secret"),
                              QString(),
                              QStringLiteral("Test"),
                              a.stored + QStringLiteral("$")};
    for (const QString& stored : others)
        EXPECT_FALSE(OpenPassword::unlock(stored, QStringLiteral("Secret"))) << stored.toStdString();
    // kMaxCost itself is still well-formed, so the bound is inclusive.
    EXPECT_TRUE(OpenPassword::wellFormed(with(1, QString::number(OpenPassword::kMaxCost))));
    // A "0x" prefix is rejected in the cost, the salt and the hash fields alike.
    for (int at : {1, 2, 3})
        EXPECT_FALSE(OpenPassword::wellFormed(with(at, QStringLiteral("0x10")))) << at;
    // documentKey appends the bytes as lowercase hex to the prefix, two digits per byte, leading
    // zero kept.
    EXPECT_EQ(OpenPassword::documentKey(QStringLiteral("K"), QByteArray("\x01\xab", 2)), QStringLiteral("K01ab"));
}
