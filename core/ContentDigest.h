#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

// A fingerprint of a document's bytes, to tell whether a library's document is still the one a working copy was
// filled from: 64 bits over 32-byte stripes in four lanes, fast enough to run beside the decipher pass of an
// open. Not a defence against anyone who crafts a collision on purpose; it tells edits apart.
class ContentDigest
{
public:
    void add(const char* data, qint64 size);
    // The digest of everything added (the length included), 16 bytes.
    QByteArray result() const;

    // The digest of a file's first `length` bytes (all of it when -1). Throws win::Error when it cannot be read
    // or is shorter.
    static QByteArray ofFile(const QString& path, qint64 length = -1);

private:
    void stripe(const char* p);

    std::array<quint64, 4> m_lanes{0x60ea27eeadc0b5d6ull, 0xc2b2ae3d27d4eb4full, 0ull, 0x61c8864e7a143579ull};
    std::array<char, 32> m_pending{};
    int m_pendingSize = 0;
    quint64 m_length = 0;
};
