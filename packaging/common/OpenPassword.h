#pragma once

#include <QString>

// The open password of a packaged document. The property text keeps only a salted hash of it, and the document
// is enciphered under the packaging key text followed by the password, so a viewer cannot be read without it.
namespace OpenPassword {

// "S256$" + 32 hex digits of random salt + "$" + SHA-256 of salt and password, in hex.
QString hash(const QString& password);
// False also for a stored text that is no hash of this form.
bool matches(const QString& stored, const QString& typed);
QString documentKey(const QString& packagingKeyText, const QString& password);

} // namespace OpenPassword
