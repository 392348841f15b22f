#pragma once

#include <QString>

// A growable text buffer that grows in whole chunks. Sizes are kept in bytes, two a character, so that the
// members report what callers of the record writers expect.
class CStringBuilder
{
public:
    qint32 Length() const { return m_usedBytes / 2; }
    qint32 Capacity() const { return m_capacityBytes / 2; }
    qint32 ChunkSize() const { return m_chunkBytes / 2; }
    void setChunkSize(qint32 iChunkSize) { m_chunkBytes = iChunkSize * 2; }
    QString ToString() const;
    void setTheString(const QString& sThis);

    void Append(const QString& sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    // Throws win::Error (out of range) for an index outside 0..Length; nothing changes then.
    void Insert(qint32 iIndex, const QString& sThis);
    void InsertByVal(qint32 iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Throws win::Error (out of range) unless iIndex..iIndex+lLen lies within the used text.
    void Remove(qint32 iIndex, qint32 lLen);
    // 1-based position of sToFind at or after lStartIndex (below 1: from the start); compare 0 exact,
    // 1 ignoring case; 0 when there is none.
    qint32 Find(const QString& sToFind, qint32 lStartIndex = 1, int compare = 0) const;
    void HeapMinimize();

private:
    void growFor(qint64 extraBytes);

    QString m_buffer;
    qint32 m_chunkBytes = 16384;
    qint32 m_usedBytes = 0;
    qint32 m_capacityBytes = 0;
};
