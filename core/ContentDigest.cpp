/*
 * Computes a 128-bit content digest in a streaming way. add feeds bytes through four 64-bit lanes
 * 32 bytes at a time and holds any incomplete stripe in m_pending until more data arrives. result
 * folds the lanes, the total length and the pending tail into two mixed 64-bit words without
 * changing the state, so it can be called again. ofFile drives the same path over a file in 64 KiB
 * blocks.
 */
#include "ContentDigest.h"

#include "win/Error.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ull;
constexpr quint64 kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr quint64 kPrime5 = 0x27D4EB2F165667C5ull;

quint64 rotl(quint64 x, int r)
{
    // r must lie between 1 and 63; every call in this file passes a constant in that range.
    return (x << r) | (x >> (64 - r));
}

quint64 word(const char* p)
{
    // Copying out of the bytes avoids unaligned reads. Converting from little-endian gives equal
    // bytes the same word on any host byte order.
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    return qFromLittleEndian(w);
}

quint64 round(quint64 acc, quint64 input)
{
    acc += input * kPrime2;
    return rotl(acc, 31) * kPrime1;
}

quint64 mix(quint64 h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

} // namespace

void ContentDigest::stripe(const char* p)
{
    for (int i = 0; i < 4; ++i)
        m_lanes[i] = round(m_lanes[i], word(p + 8 * i));
}

void ContentDigest::add(const char* data, qint64 size)
{
    if (size <= 0)
        return;
    // The length counts every byte added, including those still pending.
    m_length += quint64(size);
    // A partly filled stripe is topped up first; if this call still does not complete it, the
    // bytes are only buffered and no lane changes. For example, 20 pending and 5 added gives 25
    // pending and a return.
    if (m_pendingSize > 0) {
        const qint64 take = std::min<qint64>(32 - m_pendingSize, size);
        std::memcpy(m_pending.data() + m_pendingSize, data, size_t(take));
        m_pendingSize += int(take);
        data += take;
        size -= take;
        if (m_pendingSize < 32)
            return;
        stripe(m_pending.data());
        m_pendingSize = 0;
    }
    // Whole stripes are read straight from the caller's data; only the remainder, under 32 bytes,
    // is copied into m_pending.
    for (; size >= 32; data += 32, size -= 32)
        stripe(data);
    std::memcpy(m_pending.data(), data, size_t(size));
    m_pendingSize = int(size);
}

QByteArray ContentDigest::result() const
{
    // For input under 32 bytes the lanes are still at their starting values, so only the length
    // and the pending tail tell short inputs apart.
    quint64 h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
    for (quint64 lane : m_lanes)
        h = (h ^ round(0, lane)) * kPrime1 + kPrime4;
    h += m_length;
    int i = 0;
    // The pending tail is consumed in 8-byte words and then single bytes; a 13-byte tail takes one
    // word and five bytes.
    for (; i + 8 <= m_pendingSize; i += 8)
        h = rotl(h ^ round(0, word(m_pending.data() + i)), 27) * kPrime1 + kPrime4;
    for (; i < m_pendingSize; ++i)
        h = rotl(h ^ (quint64(quint8(m_pending[size_t(i)])) * kPrime5), 11) * kPrime1;
    const quint64 first = mix(h);
    // A second word from the lanes in another order: 128 bits in all.
    const quint64 second = mix(h ^ rotl(m_lanes[3], 29) ^ (m_lanes[2] * kPrime3) ^ rotl(m_lanes[1], 41) ^ m_length);
    // Both words are stored little-endian, the first in bytes 0 to 7 and the second in bytes 8 to
    // 15.
    QByteArray out(16, Qt::Uninitialized);
    const quint64 le1 = qToLittleEndian(first), le2 = qToLittleEndian(second);
    std::memcpy(out.data(), &le1, 8);
    std::memcpy(out.data() + 8, &le2, 8);
    return out;
}

QByteArray ContentDigest::ofFile(const QString& path, qint64 length)
{
    QFile file(path);
    // A missing file and one that exists but cannot be opened raise different errors.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!file.exists())
            throw win::Error(win::kErrFileNotFound, QStringLiteral("File not found: %1").arg(path));
        throw win::pathFileAccessError(path, file.errorString());
    }
    ContentDigest digest;
    QByteArray block(1 << 16, Qt::Uninitialized);
    // Bytes past an explicit length are never read, and a file shorter than length ends in an
    // error rather than a digest of fewer bytes.
    qint64 left = length < 0 ? file.size() : length;
    while (left > 0) {
        const qint64 got = file.read(block.data(), std::min<qint64>(block.size(), left));
        if (got < 0)
            throw win::pathFileAccessError(path, file.errorString());
        if (got == 0)
            throw win::pathFileAccessError(path, QStringLiteral("the file ended early"));
        digest.add(block.constData(), got);
        left -= got;
    }
    return digest.result();
}
