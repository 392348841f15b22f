#pragma once

#include "office/OfficeExport.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace office {

// How the simulated applications keep a document saved with a password: a small envelope of our own with a
// random salt, a check value of the password and the body enciphered under a key derived from both. Neither the
// password nor the body can be read from the file without the password.
class OFFICE_EXPORT PasswordEnvelope
{
public:
    static bool isSealed(const QByteArray& file);
    static QByteArray seal(const QByteArray& body, const QString& password);
    // The body, or nothing when the password is not the one the file was sealed with. The body is deciphered in
    // the file's own buffer: a document may be hundreds of megabytes.
    static std::optional<QByteArray> open(QByteArray file, const QString& password);
};

} // namespace office
