/*
 * Keeps text in a QString padded with spaces up to a capacity counted in bytes (two per
 * character), with m_usedBytes marking how much of it is real text. growFor and setTheString add
 * whole chunks of padding. Append, Insert and Remove overwrite characters in place within that
 * padding, and ToString cuts the used part out. Insert and Remove check their range and throw
 * before anything changes.
 */
#include "CStringBuilder.h"

#include "win/Error.h"

namespace {
[[noreturn]] void outOfRange()
{
    throw win::Error(win::kErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}
} // namespace

QString CStringBuilder::ToString() const
{
    return m_usedBytes == 0 ? QString() : m_buffer.left(m_usedBytes / 2);
}

void CStringBuilder::growFor(qint64 extraBytes)
{
    // A chunk size of zero or less grows one character at a time, so the loop always ends. With
    // the default of 16384 bytes, appending 10 characters (20 bytes) to an empty builder adds 8192
    // spaces in one pass, and capacity becomes 16384.
    const qint32 chunk = m_chunkBytes > 0 ? m_chunkBytes : 2;
    while (m_usedBytes + extraBytes > m_capacityBytes) {
        m_buffer.append(QString(chunk / 2, QLatin1Char(' ')));
        m_capacityBytes += chunk;
    }
}

void CStringBuilder::setTheString(const QString& sThis)
{
    // Empty input releases the whole buffer, capacity included; Remove never does this.
    if (sThis.isEmpty()) {
        m_buffer.clear();
        m_usedBytes = 0;
        m_capacityBytes = 0;
        return;
    }
    const qint32 bytes = static_cast<qint32>(sThis.size() * 2);
    const qint32 chunk = m_chunkBytes > 0 ? m_chunkBytes : 2;
    // Capacity only grows here. Old characters past the new text stay in the buffer as padding.
    while (m_capacityBytes < bytes) {
        m_buffer.append(QString(chunk / 2, QLatin1Char(' ')));
        m_capacityBytes += chunk;
    }
    m_buffer.replace(0, sThis.size(), sThis);
    m_usedBytes = bytes;
}

void CStringBuilder::Append(const QString& sThis)
{
    const qint64 bytes = sThis.size() * 2;
    growFor(bytes);
    // Overwrites padding from the end of the used text. growFor has made room, so the buffer's
    // length does not change.
    m_buffer.replace(m_usedBytes / 2, sThis.size(), sThis);
    m_usedBytes += static_cast<qint32>(bytes);
}

void CStringBuilder::Insert(qint32 iIndex, const QString& sThis)
{
    if (iIndex < 0 || static_cast<qint64>(iIndex) * 2 > m_usedBytes)
        outOfRange();
    const qint64 bytes = sThis.size() * 2;
    growFor(bytes);
    const qint32 used = m_usedBytes / 2;
    // The tail is copied out before the new text overwrites its start, then written back after the
    // new text; growFor has made room for both.
    const QString tail = m_buffer.mid(iIndex, used - iIndex);
    m_buffer.replace(iIndex, sThis.size(), sThis);
    m_buffer.replace(iIndex + sThis.size(), tail.size(), tail);
    m_usedBytes += static_cast<qint32>(bytes);
}

void CStringBuilder::Remove(qint32 iIndex, qint32 lLen)
{
    if (iIndex < 0 || lLen < 0 || static_cast<qint64>(iIndex) * 2 > m_usedBytes ||
        (static_cast<qint64>(iIndex) + lLen) * 2 > m_usedBytes)
        outOfRange();
    const qint32 used = m_usedBytes / 2;
    // Shifts the text after the removed span left over it. The characters left past the new end
    // stay as padding, so capacity is unchanged.
    const QString tail = m_buffer.mid(iIndex + lLen, used - iIndex - lLen);
    m_buffer.replace(iIndex, tail.size(), tail);
    m_usedBytes -= lLen * 2;
}

qint32 CStringBuilder::Find(const QString& sToFind, qint32 lStartIndex, int compare) const
{
    const QString used = ToString();
    // lStartIndex is 1-based: 1 or less searches from the start, and a start beyond the end plus
    // one gives 0. For example, in "abcabc", finding "c" from 4 gives from 3, indexOf 5 and a
    // result of 6.
    const qsizetype from = lStartIndex < 1 ? 0 : lStartIndex - 1;
    if (from > used.size())
        return 0;
    const qsizetype at = used.indexOf(sToFind, from, compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return at < 0 ? 0 : static_cast<qint32>(at + 1);
}

void CStringBuilder::HeapMinimize()
{
    // Drops whole chunks of padding while more than one chunk is free. For example, with a chunk
    // of 16384 bytes, 100 used and capacity 49152, two chunks go and capacity becomes 16384.
    if (m_chunkBytes <= 0 || m_capacityBytes - m_usedBytes <= m_chunkBytes)
        return;
    while (m_capacityBytes - m_usedBytes > m_chunkBytes)
        m_capacityBytes -= m_chunkBytes;
    m_buffer.truncate(m_capacityBytes / 2);
}
