/*
 * Checks the encrypted document layout end to end: a file is the body enciphered with RC4 under
 * the document key followed by the record's password, then the record's tag text and a 16-digit
 * length field, both enciphered with the document key alone, each part separately. Tests rebuild
 * the expected bytes by hand with cipher, handMade and field and compare them with what TCryptBO
 * writes, reads back and re-keys. Other tests feed files that must count as plain, missing paths,
 * a FIFO and writes that fail part way, and require every file on disk to stay exactly as it was.
 */
#include "ExpectWinError.h"
#include "Settings.h"
#include "TCryptBO.h"
#include "TCryptVO.h"
#include "TestEnv.h"
#include "clsRC4.h"
#include "modString.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// RC4 from keystream position 0, as every part of the file is enciphered.
QByteArray cipher(QByteArray data, const QString& key)
{
    // A fresh clsRC4 per call restarts the keystream, and enciphering twice with the same key
    // restores the data, which is how the length field is read back in
    // LengthFieldOfA123ByteTrailer.
    clsRC4 rc4;
    rc4.EncryptByte(data, key);
    return data;
}

QString docKey()
{
    return settings().documentKeyText;
}

// A record as the system makes one for a library document.
TCryptVO libraryRecord(const QString& lockPassword = "lock")
{
    TCryptVO vo;
    vo.islibrary = true;
    vo.password = "QWERTYUIOPAS";
    // Open and decrypt passwords are both set and non-empty, because EncryptFile writes nothing
    // when either is empty (see EncryptDoesNothing).
    vo.openPassword = lockPassword;
    vo.decryptPassword = lockPassword;
    vo.canCopy = vo.canFormat = vo.canPrint = vo.canSave = vo.canSaveas = vo.canUpdate = true;
    return vo;
}

// An encrypted file put together by hand from its three parts.
QByteArray handMade(const QByteArray& plainBody, const QString& password, const QByteArray& trailerText,
                    const QByteArray& fieldText)
{
    return cipher(plainBody, docKey() + password) + cipher(trailerText, docKey()) + cipher(fieldText, docKey());
}

QByteArray field(qint64 n)
{
    // Decimal digits left-padded with '0' to 16 characters, e.g. 123 gives "0000000000000123";
    // rightJustified does not truncate, so a number of more than 16 digits would come out longer.
    return QByteArray::number(n).rightJustified(16, '0');
}

class CryptDocument : public testsupport::IsolatedTest
{
protected:
    QString path(const char* name) const { return work() + name; }
    // Counts only files in the working folder, so a temporary copy left behind by an interrupted
    // write shows up as an extra count.
    int filesInWork() const { return static_cast<int>(QDir(work()).entryList(QDir::Files).size()); }
    // Each way of replacing a document, failing half way through a file of `size` bytes.
    void failHalfWay(qint64 size);

    TCryptBO bo;
};

} // namespace

TEST(CryptRecord, TagTextInOrderAndBack)
{
    TCryptVO vo;
    // A new record's creation time defaults to today's text.
    EXPECT_EQ(vo.createtime, modString::TodayText());
    vo.createtime = "2026-03-07";
    vo.password = "ABC";
    vo.protectPassword = "prot";
    vo.openPassword = "open";
    vo.decryptPassword = "dec";
    vo.canCopy = vo.canPrint = vo.canUpdate = true;
    vo.cfgsize = 77;
    // Rights are written as six digits in the order copy, format, print, save, saveas, update, so
    // copy, print and update give "101001"; cfgsize never appears in the text.
    EXPECT_EQ(vo.toXml(), QString("<ct>2026-03-07</ct><p>ABC</p><t>prot</t><o>open</o><d>dec</d><can>101001</can>"));
    vo.islibrary = true;
    // The lib tag is written only for a library record, right after ct.
    EXPECT_EQ(vo.toXml(), QString("<ct>2026-03-07</ct><lib>true</lib><p>ABC</p><t>prot</t><o>open</o><d>dec</d>"
                                  "<can>101001</can>"));

    TCryptVO back;
    back.cfgsize = 5;
    back.parseXml(vo.toXml());
    EXPECT_EQ(back.toXml(), vo.toXml());
    EXPECT_EQ(back.cfgsize, 5); // only reading a file sets it

    back.parseXml("<p>only</p>"); // every field is overwritten, absent ones emptied
    EXPECT_EQ(back.toXml(), QString("<ct></ct><p>only</p><t></t><o></o><d></d><can>000000</can>"));
}

TEST(CryptRecord, LibSpellingsAndCanDigits)
{
    const struct
    {
        const char* lib;
        bool islibrary;
    } libs[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"", false}, {"true ", false}};
    for (const auto& c : libs) {
        TCryptVO vo;
        // Only the exact text "true" marks a library; other case, digits, empty text and a
        // trailing space all read as false.
        vo.parseXml(QString("<lib>%1</lib>").arg(c.lib));
        EXPECT_EQ(vo.islibrary, c.islibrary) << c.lib;
    }

    const struct
    {
        const char* can;
        const char* rights; // copy, format, print, save, saveas, update
    } cans[] = {{"10", "100000"},      {"111111", "111111"}, {"010101", "010101"}, {"", "000000"},
                {"1111111", "111111"}, {"2y1", "001000"},    {"11111", "111110"}};
    // Digits are read by position: missing ones count as 0, extra ones are ignored, and any
    // character other than '1' counts as 0, so "2y1" grants print alone.
    for (const auto& c : cans) {
        TCryptVO vo;
        vo.parseXml(QString("<can>%1</can>").arg(c.can));
        QString got;
        for (bool r : {vo.canCopy, vo.canFormat, vo.canPrint, vo.canSave, vo.canSaveas, vo.canUpdate})
            got += r ? '1' : '0';
        EXPECT_EQ(got, QString(c.rights)) << c.can;
    }
}

TEST_F(CryptDocument, RoundTripAndLayoutAtSizes)
{
    // Around the small sizes and across the block boundaries of the streaming, and long enough to be read and
    // written on a thread of its own.
    for (qint64 size : {0, 1, 511, 512, 513, 4096, (1 << 20) - 1, 1 << 20, (2 << 20) + 513, (9 << 20) + 513}) {
        SCOPED_TRACE(size);
        const QByteArray plain = patternBytes(size, static_cast<unsigned>(size));
        writeFile(path("plain.docx"), plain);
        const TCryptVO vo = libraryRecord();
        bo.EncryptFile(path("plain.docx"), path("crypt.docx"), vo);

        const QByteArray trailer = win::toAnsi(vo.toXml());
        const QByteArray file = readFile(path("crypt.docx"));
        // Body first, then the trailer, then 16 length digits: for size 513 and a T-byte trailer
        // the file is 529 + T bytes.
        ASSERT_EQ(file.size(), size + trailer.size() + 16);
        EXPECT_EQ(file, handMade(plain, vo.password, trailer, field(trailer.size())));

        TCryptVO back;
        // checkCrypted fills the record from the trailer and sets cfgsize to the trailer's byte
        // count.
        ASSERT_TRUE(bo.checkCrypted(path("crypt.docx"), &back));
        EXPECT_EQ(back.toXml(), vo.toXml());
        EXPECT_EQ(back.cfgsize, trailer.size());

        // "older content" is 13 bytes, longer than the sizes 0 and 1, so the comparison below also
        // proves DecryptFile cuts the target to the new length.
        writeFile(path("out.docx"), "older content");
        TCryptVO filled;
        bo.DecryptFile(path("crypt.docx"), path("out.docx"), &filled);
        EXPECT_EQ(readFile(path("out.docx")), plain);
        EXPECT_EQ(filled.toXml(), vo.toXml());
        EXPECT_EQ(filled.cfgsize, trailer.size());
    }
}

TEST_F(CryptDocument, LengthFieldOfA123ByteTrailer)
{
    TCryptVO vo = libraryRecord();
    // Pads the protect password with 'x' until the ANSI trailer is exactly 123 bytes, so the
    // length field must decipher to "0000000000000123".
    vo.protectPassword.fill('x', 123 - win::toAnsi(vo.toXml()).size());
    ASSERT_EQ(win::toAnsi(vo.toXml()).size(), 123);
    writeFile(path("plain.xlsx"), "cells");
    bo.EncryptFile(path("plain.xlsx"), path("crypt.xlsx"), vo);
    // Deciphering the last 16 bytes with the document key alone shows the length field carries no
    // password.
    EXPECT_EQ(cipher(readFile(path("crypt.xlsx")).right(16), docKey()), QByteArray("0000000000000123"));
}

TEST_F(CryptDocument, InPlace)
{
    const QByteArray plain = patternBytes(3000);
    writeFile(path("doc.pptx"), plain);
    // With source and target on one path the file itself is replaced, and the count of one file
    // shows no temporary copy remains.
    bo.EncryptFile(path("doc.pptx"), path("doc.pptx"), libraryRecord());
    EXPECT_TRUE(bo.checkCrypted(path("doc.pptx")));
    bo.DecryptFile(path("doc.pptx"), path("doc.pptx"));
    EXPECT_EQ(readFile(path("doc.pptx")), plain);
    EXPECT_EQ(filesInWork(), 1);
}

TEST_F(CryptDocument, FilesThatAreNotEncrypted)
{
    const QByteArray trailer = win::toAnsi(libraryRecord().toXml());
    // Only good is well formed; cutting its last byte alone must be enough for it to count as
    // plain.
    const QByteArray good = handMade("body", "QWERTYUIOPAS", trailer, field(trailer.size()));
    // Each case breaks one rule of the layout: too short to hold a trailer beside the length
    // field, a length that is zero, negative, not a number or beyond the file, a cut-off file, or
    // bytes never encrypted.
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"sixteen bytes", cipher(field(5), docKey())},
        {"length field 0", handMade("body", "", trailer, field(0))},
        {"length past the file", handMade("body", "", trailer, field(trailer.size() + 5))},
        {"length field negative", handMade("body", "", trailer, "-000000000000009")},
        {"length field not a number", handMade("body", "", trailer, "x000000000000123")},
        {"length field too big", handMade("body", "", trailer, "9999999999999999")},
        {"last byte cut off", good.left(good.size() - 1)},
        {"plain text", QByteArray("just a plain document, nothing more to it").repeated(5)},
        {"foreign bytes", patternBytes(70000, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("doc"), c.content);
        writeFile(path("target"), "target stays");
        TCryptVO vo = libraryRecord("untouched");
        // A record and cfgsize that differ from defaults, so any write into vo on rejection would
        // show.
        vo.cfgsize = 42;
        const QString before = vo.toXml();

        EXPECT_FALSE(bo.checkCrypted(path("doc"), &vo));
        bo.DecryptFile(path("doc"), path("target"), &vo);
        // Both a blank password and the record's own are tried; neither may alter a plain file.
        bo.ChangeCryptPassword(path("doc"), "", "new");
        bo.ChangeCryptPassword(path("doc"), "untouched", "new");
        EXPECT_EQ(vo.toXml(), before);
        EXPECT_EQ(vo.cfgsize, 42);
        EXPECT_EQ(readFile(path("doc")), c.content);
        EXPECT_EQ(readFile(path("target")), QByteArray("target stays"));

        // Given a null shared_ptr, checkCrypted creates no record for a plain file, unlike the
        // empty-decrypt-password case below.
        std::shared_ptr<TCryptVO> none;
        EXPECT_FALSE(bo.checkCrypted(path("doc"), none));
        bo.DecryptFile(path("doc"), path("target"), none);
        EXPECT_FALSE(none);

        // So it is a plain document, and it encrypts like one.
        bo.EncryptFile(path("doc"), path("target"), libraryRecord());
        // Encrypting then decrypting must give back the exact bytes, the empty file included.
        bo.DecryptFile(path("target"), path("back"));
        EXPECT_EQ(readFile(path("back")), c.content);
    }
}

TEST_F(CryptDocument, EmptyDecryptPasswordCountsAsPlain)
{
    TCryptVO noD = libraryRecord();
    noD.decryptPassword.clear();
    const QByteArray trailer = win::toAnsi(noD.toXml());
    const QByteArray file = handMade("the body", noD.password, trailer, field(trailer.size()));
    writeFile(path("doc"), file);

    TCryptVO vo;
    // An empty decrypt password makes checkCrypted report false although the trailer is well
    // formed, and the record is still filled from it.
    EXPECT_FALSE(bo.checkCrypted(path("doc"), &vo));
    EXPECT_EQ(vo.toXml(), noD.toXml()); // read all the same
    std::shared_ptr<TCryptVO> fresh;
    // Here a null shared_ptr is given a new record holding the trailer's fields.
    EXPECT_FALSE(bo.checkCrypted(path("doc"), fresh));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->password, noD.password);

    // Its body still decrypts, and encrypting it wraps the whole file once more.
    bo.DecryptFile(path("doc"), path("plain"));
    EXPECT_EQ(readFile(path("plain")), QByteArray("the body"));
    bo.EncryptFile(path("doc"), path("twice"), libraryRecord());
    bo.DecryptFile(path("twice"), path("once"));
    // Decrypting once gives back the whole file, trailer included, so the encryption treated it as
    // an opaque body.
    EXPECT_EQ(readFile(path("once")), file);
}

TEST_F(CryptDocument, EncryptDoesNothing)
{
    writeFile(path("plain"), "plain");
    bo.EncryptFile(path("plain"), path("crypt"), libraryRecord());
    const QByteArray crypt = readFile(path("crypt"));

    TCryptVO noOpen = libraryRecord();
    noOpen.openPassword.clear();
    TCryptVO noDecrypt = libraryRecord();
    noDecrypt.decryptPassword.clear();
    const struct
    {
        const char* name;
        const char* source;
        TCryptVO vo;
    } cases[] = {
        {"source already encrypted", "crypt", libraryRecord("other")},
        {"empty open password", "plain", noOpen},
        {"empty decrypt password", "plain", noDecrypt},
    };
    // Each refusal must leave an existing target untouched and create no missing one; both sources
    // are checked again after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("target"), "target stays");
        bo.EncryptFile(path(c.source), path("target"), c.vo);
        EXPECT_EQ(readFile(path("target")), QByteArray("target stays"));
        bo.EncryptFile(path(c.source), path("absent"), c.vo);
        EXPECT_FALSE(QFile::exists(path("absent")));
    }
    EXPECT_EQ(readFile(path("crypt")), crypt);
    EXPECT_EQ(readFile(path("plain")), QByteArray("plain"));
}

TEST_F(CryptDocument, ChangePasswordRekeysTheTrailerOnly)
{
    const QByteArray plain = patternBytes((1 << 20) + 300);
    writeFile(path("plain"), plain);
    TCryptVO vo = libraryRecord("old");
    vo.islibrary = false;
    vo.protectPassword = "prot";
    vo.createtime = "2020-01-02";
    vo.canSave = false;
    bo.EncryptFile(path("plain"), path("doc"), vo);
    const QByteArray before = readFile(path("doc"));

    // Wrong old passwords: empty, differing in case, with a trailing space, or the new one; each
    // leaves the file byte for byte as it was.
    for (const char* wrong : {"", "OLD", "old ", "new"}) {
        bo.ChangeCryptPassword(path("doc"), wrong, "new");
        EXPECT_EQ(readFile(path("doc")), before) << wrong;
    }

    bo.ChangeCryptPassword(path("doc"), "old", "new");
    TCryptVO after;
    ASSERT_TRUE(bo.checkCrypted(path("doc"), &after));
    TCryptVO expected = vo;
    // Re-keying marks the record as a library and sets both open and decrypt passwords to the new
    // one, keeping creation time, protect password, body password and rights.
    expected.islibrary = true;
    expected.openPassword = expected.decryptPassword = "new";
    EXPECT_EQ(after.toXml(), expected.toXml());
    const QByteArray rekeyed = readFile(path("doc"));
    EXPECT_EQ(rekeyed.left(plain.size()), before.left(plain.size())); // the body's bytes stay
    // The trailer's length can change, so the size is checked against the new cfgsize.
    EXPECT_EQ(rekeyed.size(), plain.size() + after.cfgsize + 16);
    bo.DecryptFile(path("doc"), path("back"));
    EXPECT_EQ(readFile(path("back")), plain);
    // plain, doc and back only: the rewrite leaves no extra file.
    EXPECT_EQ(filesInWork(), 3);
}

TEST_F(CryptDocument, MissingFileIsAFileSystemError)
{
    writeFile(path("target"), "target stays");
    const QString absent = path("absent");
    // A missing path is reported as file-not-found by every operation, checkCrypted included,
    // instead of counting as plain; none creates the path or touches the target.
    EXPECT_WIN_ERROR(bo.checkCrypted(absent), win::kErrFileNotFound);
    EXPECT_WIN_ERROR(bo.DecryptFile(absent, path("target")), win::kErrFileNotFound);
    EXPECT_WIN_ERROR(bo.ChangeCryptPassword(absent, "a", "b"), win::kErrFileNotFound);
    EXPECT_WIN_ERROR(bo.EncryptFile(absent, path("target"), libraryRecord()), win::kErrFileNotFound);
    EXPECT_EQ(readFile(path("target")), QByteArray("target stays"));
    EXPECT_FALSE(QFile::exists(absent));
    EXPECT_WIN_ERROR(bo.checkCrypted(work()), win::kErrPathFileAccess); // a folder
}

// A FIFO under a document's name would hold every reader until some writer came: each is refused at once.
TEST_F(CryptDocument, FifoIsRefusedWithoutWaiting)
{
    const QString fifo = path("fifo.doc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeFile(path("target"), "target stays");
    // Each operation that opens the FIFO must throw win::Error; a wait for a writer would instead
    // keep the test from finishing.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"checkCrypted", [&] { bo.checkCrypted(fifo); }},
        {"trailerState", [&] { bo.trailerState(fifo); }},
        {"DecryptFile", [&] { bo.DecryptFile(fifo, path("target")); }},
        {"ChangeCryptPassword", [&] { bo.ChangeCryptPassword(fifo, "lock", "new"); }},
        {"EncryptFile", [&] { bo.EncryptFile(fifo, path("target"), libraryRecord()); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            EXPECT_EQ(e.number(), win::kErrPathFileAccess);
            EXPECT_TRUE(e.description().contains("not a regular file")) << e.description().toStdString();
        }
    }
    // The in-place file wrapper refuses a FIFO by returning false from open rather than by
    // throwing.
    win::InPlaceFile inPlace(fifo);
    EXPECT_FALSE(inPlace.open());
    EXPECT_EQ(readFile(path("target")), QByteArray("target stays"));
    EXPECT_TRUE(QFileInfo(fifo).exists());
}

TEST_F(CryptDocument, FailureHalfWayLeavesTheFileWhole)
{
    // Written in the caller's steps, and on a thread of its own.
    for (const qint64 size : {(3 << 20) + 77, (9 << 20) + 77}) {
        SCOPED_TRACE(size);
        // Each size starts from a folder without the last size's files, so the count of 2 inside
        // failHalfWay holds.
        QFile::remove(path("plain"));
        QFile::remove(path("crypt"));
        failHalfWay(size);
    }
}

void CryptDocument::failHalfWay(qint64 size)
{
    const QByteArray plain = patternBytes(size);
    writeFile(path("plain"), plain);
    bo.EncryptFile(path("plain"), path("crypt"), libraryRecord("old"));
    const QByteArray crypt = readFile(path("crypt"));
    // For size (3 << 20) + 77 = 3145805 this is 1572902, past the first megabyte of the body.
    const qint64 halfWay = plain.size() / 2;

    const struct
    {
        const char* name;
        const char* target;
        std::function<void()> run;
    } cases[] = {
        {"re-key", "crypt", [&] { bo.ChangeCryptPassword(path("crypt"), "old", "new"); }},
        {"encrypt over an older version", "crypt",
         [&] { bo.EncryptFile(path("plain"), path("crypt"), libraryRecord()); }},
        {"encrypt in place", "plain", [&] { bo.EncryptFile(path("plain"), path("plain"), libraryRecord()); }},
        {"decrypt over a working copy", "plain", [&] { bo.DecryptFile(path("crypt"), path("plain")); }},
        {"write of the trailer", "crypt", [&] { bo.ChangeCryptPassword(path("crypt"), "old", "new"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool atTrailer = QString(c.name).contains("trailer");
        // Most cases fail at halfWay; the trailer case fails at plain.size(), the offset where the
        // trailer begins in the encrypted file.
        testsupport::WriteFailure failure(path(c.target), atTrailer ? plain.size() : halfWay);
        EXPECT_WIN_ERROR(c.run(), win::kErrPathFileAccess);
        // Exactly one failure shows the operation really reached that offset of the target.
        EXPECT_EQ(failure.failures(), 1);
        // Both files unchanged and only two in the folder: the failed replacement left neither a
        // partial file nor a leftover copy.
        EXPECT_EQ(readFile(path("crypt")), crypt);
        EXPECT_EQ(readFile(path("plain")), plain);
        EXPECT_EQ(filesInWork(), 2); // nothing left beside them
    }
}
