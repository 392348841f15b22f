// The reader of an encrypted library document's end (its trailer and length field), as any file in a library
// may hold it, and what is done with a file it takes for encrypted: deciphering it and re-keying its trailer,
// which must keep its body.
#include "FuzzFiles.h"
#include "TCryptBO.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

QByteArray plainBody(TCryptBO& crypt, const QString& path)
{
    const QString plain = fuzzfiles::folder() + QStringLiteral("plain.doc");
    QFile::remove(plain);
    crypt.DecryptFile(path, plain, nullptr, TCryptBO::Target::Copy);
    QFile file(plain);
    if (!file.open(QIODevice::ReadOnly))
        fault("an encrypted document was not deciphered");
    return file.readAll();
}

bool same(const TCryptVO& a, const TCryptVO& b)
{
    return a.createtime == b.createtime && a.islibrary == b.islibrary && a.password == b.password &&
           a.protectPassword == b.protectPassword && a.openPassword == b.openPassword &&
           a.decryptPassword == b.decryptPassword && a.canCopy == b.canCopy && a.canFormat == b.canFormat &&
           a.canPrint == b.canPrint && a.canSave == b.canSave && a.canSaveas == b.canSaveas &&
           a.canUpdate == b.canUpdate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCryptBO crypt;
    const QString path = fuzzfiles::write(QStringLiteral("document.doc"), data, size);
    try {
        TCryptVO vo;
        const TCryptBO::TrailerState state = crypt.trailerState(path, &vo);
        // (A trailer without "p" is damaged to the one; the other reads only whether it names a decrypt password.)
        if (state != TCryptBO::TrailerState::Damaged &&
            crypt.checkCrypted(path) != (state == TCryptBO::TrailerState::Encrypted))
            fault("trailerState and checkCrypted disagree");

        win::InPlaceFile file(path);
        if (!file.open())
            fault("the document cannot be opened");
        TCryptVO inPlace;
        QByteArray tail;
        if (crypt.readTrailer(file, inPlace, tail) != state)
            fault("the two readers of a trailer disagree");
        file.close();
        if (state != TCryptBO::TrailerState::Encrypted)
            return 0;
        if (tail.size() > qint64(size))
            fault("the trailer is longer than the file");

        // A new lock password changes the trailer only. (A tag text has no escaping: a record whose values hold
        // tag texts of its own does not read back as it was, whoever writes it.)
        const QByteArray body = plainBody(crypt, path);
        const QString password = vo.openPassword + QStringLiteral("+");
        TCryptVO expected = vo;
        expected.islibrary = true;
        expected.openPassword = password;
        expected.decryptPassword = password;
        TCryptVO reread;
        reread.parseXml(expected.toXml());
        crypt.ChangeCryptPassword(path, vo.openPassword, password);
        if (plainBody(crypt, path) != body)
            fault("a new lock password changed the body");
        if (same(reread, expected)) {
            TCryptVO changed;
            if (crypt.trailerState(path, &changed) != TCryptBO::TrailerState::Encrypted || !same(changed, expected))
                fault("the new lock password was not written as it was given");
        }
    } catch (const win::Error&) {
    }
    return 0;
}
