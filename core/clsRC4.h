#pragma once

#include "crypt/Rc4.h"
#include "win/ErrorNumbers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

// The RC4 cipher of the library core, keyed by a key text (its ANSI bytes). Every call starts the keystream
// afresh from the key schedule, so enciphering and deciphering are one operation and each piece a caller
// writes is enciphered from keystream position 0.
class clsRC4 : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The error of a missing source file.
    static constexpr qint32 kSourceMissingNumber = win::kErrRc4SourceMissing;
    static QString sourceMissingText();

    // Stream the whole file through the cipher into DestFile, which is replaced in one step (it may be the
    // source itself). Throws win::Error: missing source, empty source, file-system failure; DestFile is then
    // left as it was.
    void EncryptFile(const QString& SourceFile, const QString& DestFile, const QString& Key);
    void DecryptFile(const QString& SourceFile, const QString& DestFile, const QString& Key);
    void EncryptByte(QByteArray& ByteArray, const QString& Key);
    void DecryptByte(QByteArray& ByteArray, const QString& Key);
    QString EncryptString(const QString& Text, const QString& Key);
    QString DecryptString(const QString& Text, const QString& Key);
    // Runs the key schedule unless the text equals the one applied last.
    void setKey(const QString& New_Value);

signals:
    void Progress(int Percent);

private:
    // Raises Progress at the cadence of one byte array of the given size, however the bytes arrive.
    class ProgressCadence;
    wincrypt::Rc4 keystream(const QString& Key);

    QString m_key;
    std::optional<wincrypt::Rc4> m_state;
};
