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
// A stored cost above this is damage, not a setting: each try would keep the viewer busy for seconds. Room is
// left for a later rise of kCost, whose viewers carry their own code.
constexpr quint32 kMaxCost = 10 * kCost;

// What the password opens; neither is ever stored.
struct Keys
{
    QByteArray secret; // 32 bytes the document key is made from
    QByteArray tagKey; // 32 bytes keying the tag over what a packaged viewer carries
};

struct Sealed
{
    QString stored; // "PBKDF2-SHA256$" cost "$" 32 hex digits of salt "$" 64 hex digits of check value
    Keys keys;
};

// A fresh random salt for each call.
Sealed seal(const QString& password, quint32 cost = kCost);
// Whether stored has the form seal gives, with a cost from 1 to kMaxCost: what can be checked without the
// password.
bool wellFormed(const QString& stored);
// The document's keys when typed is the password that was sealed; nullopt for another password and for a
// stored text that is not well formed.
std::optional<Keys> unlock(const QString& stored, const QString& typed);
// The cipher key text of the document: the packaging key text followed by the secret in hex.
QString documentKey(const QString& packagingKeyText, const QByteArray& secret);

} // namespace OpenPassword
