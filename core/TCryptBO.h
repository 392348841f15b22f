#pragma once

#include "TCryptVO.h"
#include "clsRC4.h"

#include <QString>
#include <memory>

class QFile;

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
    // compared here. A file without a readable trailer leaves the target untouched.
    void DecryptFile(const QString& cryptfilename, const QString& srcfilename, TCryptVO* vo = nullptr);
    void DecryptFile(const QString& cryptfilename, const QString& srcfilename, std::shared_ptr<TCryptVO>& vo);
    // The trailer and the length field of vo, enciphered: what follows the body of an encrypted document (for
    // writers that put the body in place themselves).
    QByteArray trailerBytes(const TCryptVO& vo);

private:
    // Opens the file and reads its trailer into vo; false (vo untouched) when it has none.
    bool readTrailer(const QString& filename, TCryptVO& vo);
    // DecryptFile into the given record; false when the file has no readable trailer.
    bool decrypt(const QString& cryptfilename, const QString& srcfilename, TCryptVO& vo);
    // On a file opened for reading: parses the trailer into vo and sets vo.cfgsize; false (vo untouched) when
    // the file has no usable length field or is too short for it.
    bool ReadCryptVO(QFile& file, TCryptVO& vo);
    // The trailer length that the last 16 bytes give; 0 for a file of 16 bytes or fewer or an unusable field.
    qint32 ReadCfgSize(QFile& file);

    QString bodyKey(const TCryptVO& vo) const;

    clsRC4 m_rc4;
};
