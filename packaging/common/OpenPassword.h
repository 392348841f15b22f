#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The open password of a packaged document. The property text keeps only a check value derived from it, and
// the document is enciphered under a key derived from it the same way, so a viewer cannot be read without the
// password. Both come from one slow, salted derivation (PBKDF2-HMAC-SHA256 with a cost kept beside the salt),
// so that each guess at the password costs as much as one unlock.
namespace OpenPassword {

// Iterations of a new packaging: one unlock takes about 0.3 s on the machine this was measured on
// (bench/open_password.sh measures it).
constexpr quint32 kCost = 600000;
// A stored cost above this is damage, not a setting: the viewer would seem to hang.
constexpr quint32 kMaxCost = 100000000;

struct Sealed
{
    QString stored;    // "PBKDF2-SHA256$" cost "$" 32 hex digits of salt "$" 64 hex digits of check value
    QByteArray secret; // 32 bytes the document key is made from; never stored
};

// A fresh random salt for each call.
Sealed seal(const QString& password, quint32 cost = kCost);
// The document's secret when typed is the password that was sealed; nullopt for another password and for a
// stored text of another form or cost.
std::optional<QByteArray> unlock(const QString& stored, const QString& typed);
// The cipher key text of the document: the packaging key text followed by the secret in hex.
QString documentKey(const QString& packagingKeyText, const QByteArray& secret);

} // namespace OpenPassword
