/*
 * Checks clsRC4 against published RC4 keystreams and pins down how it must be called. Each call
 * keys afresh and starts at keystream position zero. An empty key reuses the key applied last, and
 * fails when no key was ever applied. Progress fires on a fixed cadence. The file methods produce
 * the same bytes as the byte-array method, and leave the destination as it was when they fail. The
 * file cases run in an isolated work folder from the test support.
 */
#include "TestEnv.h"
#include "clsRC4.h"
#include "win/CodePage.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// RFC 6229 keystream bytes: key, offset, 16 bytes.
struct Vector
{
    QByteArray key;
    // Byte position in the keystream where the 16 expected bytes begin; the test encrypts offset +
    // 16 zero bytes and compares only that tail.
    int offset;
    // Expected keystream as 32 lowercase hex digits, compared against the output of
    // QByteArray::toHex.
    const char* hex;
};

// The vectors' keys are raw bytes but the key parameter is text, so the bytes are carried across
// through the ANSI code page conversion.
QString keyText(const QByteArray& bytes)
{
    return win::fromAnsi(bytes);
}

} // namespace

TEST(Rc4, PublishedKeystreams)
{
    const Vector vectors[] = {
        {QByteArray::fromHex("0102030405"), 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {QByteArray::fromHex("0102030405"), 16, "6982944f18fc82d589c403a47a0d0919"},
        {QByteArray::fromHex("0102030405"), 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {QByteArray::fromHex("0102030405"), 4096, "ff25b58995996707e51fbdf08b34d875"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"), 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"), 240, "065902e4b620f6cc36c8589f66432f2b"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"), 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    clsRC4 rc4;
    for (const auto& v : vectors) {
        // RC4 XORs the data with its keystream, so encrypting zeros yields the keystream itself;
        // offset 4096, for example, needs 4112 zero bytes, of which the last 16 are compared.
        QByteArray zeros(v.offset + 16, '\0');
        // One object serves every vector, so this loop also checks that a call does not continue
        // the previous call's keystream.
        rc4.EncryptByte(zeros, keyText(v.key));
        EXPECT_EQ(zeros.mid(v.offset).toHex(), QByteArray(v.hex)) << v.key.toHex().constData() << " @" << v.offset;
    }
}

TEST(Rc4, EachCallStartsAtKeystreamPositionZeroAndRestores)
{
    clsRC4 rc4;
    // a and b end up equal only if the empty key on b reuses "key" and both calls start at
    // keystream position zero.
    QByteArray a("same bytes"), b("same bytes");
    rc4.EncryptByte(a, "key");
    rc4.EncryptByte(b, ""); // empty key: the last one applied
    EXPECT_EQ(a, b);
    // Decrypting with the same key restores the original bytes, because the same keystream is
    // XORed in again.
    rc4.DecryptByte(a, "key");
    EXPECT_EQ(a, QByteArray("same bytes"));

    QByteArray upper("same bytes");
    rc4.EncryptByte(upper, "KEY"); // letter case matters
    EXPECT_NE(upper, b);
    // The string methods round-trip: text encrypted and then decrypted under "k" comes back
    // unchanged.
    EXPECT_EQ(rc4.DecryptString(rc4.EncryptString("text", "k"), "k"), QString("text"));
}

TEST(Rc4, NoKeyIsAnError)
{
    clsRC4 rc4;
    QByteArray data("x");
    // A fresh object has no previous key, so the empty key has nothing to fall back on and throws.
    EXPECT_THROW(rc4.EncryptByte(data, ""), win::Error);
}

TEST(Rc4, ProgressCadence)
{
    struct Case
    {
        int size;
        int events;
    };
    // 1000 bytes give 101 events: one per percent from 0 to 99 plus a closing 100. At 10 bytes and
    // at 1 byte the count is the size plus one. An empty input gives only the closing event.
    // 3000000 bytes are still capped at 101.
    for (const Case c : {Case{1000, 101}, Case{10, 11}, Case{0, 1}, Case{1, 2}, Case{3000000, 101}}) {
        // A new object for each case, so connections and recorded events never carry over between
        // cases.
        clsRC4 rc4;
        std::vector<int> seen;
        QObject::connect(&rc4, &clsRC4::Progress, [&seen](int p) { seen.push_back(p); });
        QByteArray data(c.size, 'a');
        rc4.EncryptByte(data, "k");
        ASSERT_EQ(static_cast<int>(seen.size()), c.events) << c.size;
        EXPECT_EQ(seen.back(), 100);
        // An empty input's single event is the closing 100, so the first value and the ordering
        // are checked only when there are bytes.
        if (c.size > 0) {
            EXPECT_EQ(seen.front(), 0);
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        }
        if (c.size == 1000) {
            // For 1000 bytes the first 100 events are exactly 0, 1, …, 99, with no step skipped or
            // repeated.
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(seen[i], i);
        }
    }
}

class Rc4File : public testsupport::IsolatedTest
{
};

TEST_F(Rc4File, FileMatchesByteArrayAndWorksInPlace)
{
    // 3 MiB plus 17 bytes, so if the file is read in pieces the last piece is a partial one.
    const QByteArray plain = testsupport::patternBytes(3 * 1024 * 1024 + 17);
    const QString src = work() + "plain.bin";
    const QString dst = work() + "enc.bin";
    writeFile(src, plain);

    clsRC4 rc4;
    int events = 0;
    QObject::connect(&rc4, &clsRC4::Progress, [&events](int) { ++events; });
    rc4.EncryptFile(src, dst, "file key");
    EXPECT_EQ(events, 101); // one byte array's cadence, however it is read
    QByteArray expected = plain;
    // Reference result from the byte-array method under the same key; the file output must match
    // it byte for byte.
    rc4.EncryptByte(expected, "file key");
    EXPECT_EQ(readFile(dst), expected);

    // Decrypting onto its own source restores the plaintext, so the file methods invert each other
    // even when source and destination are one path.
    rc4.DecryptFile(dst, dst, "file key"); // in place
    EXPECT_EQ(readFile(dst), plain);
}

TEST_F(Rc4File, MissingEmptyAndUnwritable)
{
    clsRC4 rc4;
    try {
        rc4.EncryptFile(work() + "absent", work() + "out", "k");
        FAIL() << "no error";
    } catch (const win::Error& e) {
        EXPECT_EQ(e.number(), -2147221504);
        EXPECT_EQ(e.description(), QString("Error in Skipjack EncryptFile procedure (Source file does not exist)."));
    }
    // A missing source creates no output file.
    EXPECT_FALSE(QFile::exists(work() + "out"));
    EXPECT_THROW(rc4.DecryptFile(work(), work() + "out", "k"), win::Error); // a folder is no source file

    writeFile(work() + "empty", {});
    writeFile(work() + "keep", "old");
    // An empty source is refused, and the existing destination keeps its old bytes.
    EXPECT_THROW(rc4.EncryptFile(work() + "empty", work() + "keep", "k"), win::Error);
    EXPECT_EQ(readFile(work() + "keep"), QByteArray("old"));

    writeFile(work() + "src", "data");
    // A destination in a folder that does not exist fails, and the source keeps its bytes.
    EXPECT_THROW(rc4.EncryptFile(work() + "src", work() + "no/such/dir/out", "k"), win::Error);
    EXPECT_EQ(readFile(work() + "src"), QByteArray("data"));
}

TEST_F(Rc4File, FailedWriteLeavesDestinationWhole)
{
    const QByteArray plain = testsupport::patternBytes(5 * 1024 * 1024);
    writeFile(work() + "doc", plain);
    clsRC4 rc4;
    {
        // A 5 MiB document is encrypted onto itself while WriteFailure is armed on the name "doc"
        // with a 2 MiB argument.
        testsupport::WriteFailure failure("doc", 2 * 1024 * 1024);
        EXPECT_THROW(rc4.EncryptFile(work() + "doc", work() + "doc", "k"), win::Error);
        // failures() confirms that the injected failure fired exactly once.
        EXPECT_EQ(failure.failures(), 1);
    }
    // The document still holds the whole plaintext, so the failed in-place write never partly
    // replaced it.
    EXPECT_EQ(readFile(work() + "doc"), plain);
    EXPECT_EQ(QDir(work()).entryList(QDir::Files).size(), 1); // no temporary left behind
}
