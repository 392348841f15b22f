#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// RC4 through the platform's cryptographic provider, keyed by the SHA-1 hash of a key text (one byte per
// character). Encrypting and deciphering are the same operation; output length = input length.
namespace Crypt_U {

// From the source's current position to its end, 512 bytes at a time, one keystream throughout. False when a
// provider call or a write failed; nothing is written after the failure, never an unprocessed byte.
bool CryptStream(QIODevice& source, QIODevice& destination, const QString& keyText, bool encrypt);
// The same into a writer of blocks that answers false when a block cannot be written, blockSize bytes at a time
// (the keystream does not depend on it; a large block spares calls on a large document).
using Sink = std::function<bool(const char* data, qint64 size)>;
bool CryptStream(QIODevice& source, const Sink& write, const QString& keyText, bool encrypt, qint64 blockSize = 512);
QByteArray CryptBytes(const QByteArray& data, const QString& keyText, bool encrypt);
// The text's code-page bytes through the cipher, back to a text of the same length.
QString CryptString(const QString& data, const QString& keyText, bool encrypt);
// The destination is replaced as a whole (written beside it and renamed into place), readable by its owner only.
// Throws win::Error on a missing source or an unwritable destination, which then stays as it was.
void CryptFile(const QString& source, const QString& destination, const QString& keyText, bool encrypt);

} // namespace Crypt_U
