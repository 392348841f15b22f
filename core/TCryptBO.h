#pragma once

#include "TCryptVO.h"
#include "crypt/Rc4.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFile;
namespace win {
class InPlaceFile;
}

// Tests, encrypts, decrypts and re-keys encrypted library documents: the body enciphered under the document
// key text followed by the document's password, then the trailer (TCryptVO.toXml) and a 16-digit length field,
// both under the document key text; each part starts its own keystream at position 0.
//
// Bodies are streamed in blocks, so memory does not grow with the document. Every file written here is written
// beside its target, synced and renamed into place: the target is at every moment its complete old or new
// content, and a failed write (a full disk too) leaves the old one and is thrown.
// File-system errors are thrown as win::Error (53 for a missing file, 75 otherwise).
class TCryptBO
{
public:
    TCryptBO();
    TCryptBO(const TCryptBO&) = delete;
    TCryptBO& operator=(const TCryptBO&) = delete;

    // True when the file carries a readable trailer whose decryptPassword is not empty. A trailer that was read
    // fills vo (when given), also when the result is false; otherwise vo is not touched.
    bool checkCrypted(const QString& filename, TCryptVO* vo = nullptr);
    // The same; an empty vo receives a new record whenever a trailer was read.
    bool checkCrypted(const QString& filename, std::shared_ptr<TCryptVO>& vo);
    // Gives the trailer the new lock password when the stored one equals oldpassword; the body stays as it is.
    // A wrong oldpassword or a file without a readable trailer leaves the file unchanged.
    void ChangeCryptPassword(const QString& cryptfilename, const QString& oldpassword, const QString& newpassword);
    // Writes the encrypted form of the plain source to the target. Does nothing when vo has no decryptPassword or
    // openPassword, or when the source is already encrypted. vo.cfgsize is not changed.
    void EncryptFile(const QString& srcfilename, const QString& cryptfilename, const TCryptVO& vo);
    // Writes the plain body of the encrypted file to the target and fills vo from the trailer. No password is
    // compared here. A file without a readable trailer leaves the target untouched. A target that only copies the
    // document kept durably in its library (a working copy) is written unsynced (see win::SafeFile::setSynced).
    enum class Target
    {
        Durable,
        Copy,
    };
    void DecryptFile(const QString& cryptfilename, const QString& srcfilename, TCryptVO* vo = nullptr,
                     Target target = Target::Durable);
    void DecryptFile(const QString& cryptfilename, const QString& srcfilename, std::shared_ptr<TCryptVO>& vo,
                     Target target = Target::Durable);
    // While set, every block of an enciphered body as the file holds it goes to tap in order: as DecryptFile reads
    // it and as EncryptFile writes it, so that a fingerprint of the body costs no pass of its own.
    using BodyTap = std::function<void(const char* data, qint64 size)>;
    void setBodyTap(BodyTap tap) { m_bodyTap = std::move(tap); }

    // The trailer and the length field of vo, enciphered: what follows the body of an encrypted document (for
    // writers that put the body in place themselves).
    QByteArray trailerBytes(const TCryptVO& vo);

    enum class TrailerState
    {
        Plain,     // no length field of this format at the end (or a record without decryptPassword)
        Encrypted, // a readable trailer with decryptPassword, as checkCrypted says
        Damaged,   // shorter than the length field, a length field that does not fit the file, or no "p"
    };
    // What the end of the file holds; vo receives a trailer that was read. Throws as checkCrypted.
    TrailerState trailerState(const QString& filename, TCryptVO* vo = nullptr);
    // trailerState over any reader of a file of size bytes (read(offset, size) gives its bytes there), such as
    // one that has only the file's end at hand and throws for what lies before it.
    TrailerState classify(qint64 size, const std::function<QByteArray(qint64 offset, qint64 size)>& read,
                          TCryptVO& vo, QByteArray* tail);

    // A new trailer for a document, written where the old one stands: the body is never written, so the cost of
    // a change is that of a few hundred bytes whatever the document's size.
    struct TrailerChange
    {
        qint64 bodyLength = 0;
        QByteArray oldTail; // what follows the body now (trailer and length field as stored)
        QByteArray newTail; // the trailer and length field it gets
    };
    // The state of an open file's end, its record and the bytes behind its body.
    TrailerState readTrailer(win::InPlaceFile& file, TCryptVO& vo, QByteArray& tail);
    // The change that gives a file whose end is tail (of a file of fileSize bytes) the trailer of vo.
    TrailerChange trailerChange(const TCryptVO& vo, const QByteArray& tail, qint64 fileSize);
    // Writes the change so that a process killed at any moment leaves the document readable under its old or its
    // new trailer with its body intact. Where the bytes that differ fit one write within one page and the new
    // end covers the old length field (or lies 16 bytes or more before it), that write, and a cut of the file's
    // end, is the change; a new end shorter by less than that is written in the same write together with a
    // length field behind the old one that reads it, then cut. Otherwise the length field is first moved behind
    // room for the new trailer, the bytes that differ are then written in one write within one page (the moment
    // the document changes), and the final length field and the file's end follow. A reader takes the first of
    // each element and the trailer's length from the last 16 bytes, so what lies between stays unread. False
    // (nothing written) when the bytes that differ cross a page: such a document must be rewritten whole
    // (ChangeCryptPassword).
    // Throws win::Error when a write fails; the file is then as a kill at that step would leave it.
    bool writeTrailerChange(win::InPlaceFile& file, const TrailerChange& change);
    // After a power loss: gives a file the change's new end, whatever its end holds now. Only for a file whose
    // end is neither trailer readable.
    void repairTrailer(win::InPlaceFile& file, const TrailerChange& change);

private:
    // Opens the file and reads its trailer into vo; false (vo untouched) when it has none.
    bool readTrailer(const QString& filename, TCryptVO& vo);
    // DecryptFile into the given record; false when the file has no readable trailer.
    bool decrypt(const QString& cryptfilename, const QString& srcfilename, TCryptVO& vo, Target target);
    // On a file opened for reading: parses the trailer into vo and sets vo.cfgsize; false (vo untouched) when
    // the file has no usable length field or is too short for it.
    bool ReadCryptVO(QFile& file, TCryptVO& vo);
    // The trailer length that the last 16 bytes give; 0 for a file of 16 bytes or fewer or an unusable field.
    qint32 ReadCfgSize(QFile& file);

    QString bodyKey(const TCryptVO& vo) const;
    QByteArray lengthField(qint64 trailerSize);
    // Enciphers (or deciphers) a trailer or length field under the document key text, from keystream position 0.
    void documentCipher(QByteArray& bytes);

    std::optional<wincrypt::Rc4> m_documentKey;
    BodyTap m_bodyTap;
    QString m_documentKeyText;
};
