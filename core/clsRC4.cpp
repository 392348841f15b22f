/*
 * Runs the core's RC4 over byte arrays, strings and files, each call working on a fresh copy of
 * the keyed state so that every piece starts at keystream position 0. setKey keeps the key
 * schedule of the last key text, and keystream hands out a copy of it, falling back on that last
 * key when a call passes an empty one. One ProgressCadence serves all the blocks of a file, so
 * Progress advances as it would for one whole array, and finish ends the series at 100.
 */
#include "clsRC4.h"

#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

class clsRC4::ProgressCadence
{
public:
    ProgressCadence(clsRC4& owner, qint64 total) : m_owner(owner), m_total(total) {}

    // Enciphers data (the bytes at positions base.. of the whole), raising Progress whenever a threshold is
    // reached: with 0 at the first byte, then about once a percent.
    void run(wincrypt::Rc4& rc4, char* data, qint64 length)
    {
        qint64 pos = 0;
        while (pos < length) {
            const qint64 index = m_base + pos;
            // Worked through for a total of 200: the threshold starts at 0, so byte 0 raises 0 and
            // moves the threshold to 3 (1% of 200, plus 1). Bytes 1 and 2 then go through in one
            // run, and byte 3 raises 1 and moves the threshold to 5.
            if (index >= m_threshold) {
                m_percent = static_cast<qint64>(static_cast<double>(index) / static_cast<double>(m_total) * 100.0);
                m_threshold =
                    static_cast<qint64>(std::nearbyint((m_percent + 1) / 100.0 * static_cast<double>(m_total) + 1));
                rc4.process(data + pos, 1);
                ++pos;
                emit m_owner.Progress(static_cast<int>(m_percent));
                continue;
            }
            // The run stops short of the next threshold so that the byte at the threshold gets its
            // own step and its Progress.
            const qint64 run = std::min(length - pos, m_threshold - index);
            rc4.process(data + pos, static_cast<std::size_t>(run));
            pos += run;
        }
        // Carries the position over, so the next block of the same file continues the same
        // cadence.
        m_base += length;
    }
    void finish()
    {
        // A series that never raised 100 still ends there.
        if (m_percent != 100)
            emit m_owner.Progress(100);
    }

private:
    clsRC4& m_owner;
    qint64 m_total;
    qint64 m_base = 0;
    qint64 m_percent = 0;
    qint64 m_threshold = 0;
};

QString clsRC4::sourceMissingText()
{
    return QStringLiteral("Error in Skipjack EncryptFile procedure (Source file does not exist).");
}

void clsRC4::setKey(const QString& New_Value)
{
    // The key schedule is rerun only when no state exists yet or the text differs from the one
    // applied last.
    if (m_state && New_Value == m_key)
        return;
    const QByteArray bytes = win::toAnsi(New_Value);
    m_key = New_Value;
    m_state.emplace(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

wincrypt::Rc4 clsRC4::keystream(const QString& Key)
{
    // An empty Key keeps the last applied key. With none ever applied, the call throws.
    if (!Key.isEmpty())
        setKey(Key);
    if (!m_state)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("The cipher has no key."));
    // Returns a copy: enciphering advances only the copy, never m_state, so the next call starts
    // again at position 0.
    return *m_state;
}

void clsRC4::EncryptByte(QByteArray& ByteArray, const QString& Key)
{
    wincrypt::Rc4 rc4 = keystream(Key);
    ProgressCadence cadence(*this, ByteArray.size());
    cadence.run(rc4, ByteArray.data(), ByteArray.size());
    cadence.finish();
}

void clsRC4::DecryptByte(QByteArray& ByteArray, const QString& Key)
{
    // RC4 XORs the keystream into the data, so deciphering is enciphering again with the same key.
    EncryptByte(ByteArray, Key);
}

QString clsRC4::EncryptString(const QString& Text, const QString& Key)
{
    QByteArray bytes = win::toAnsi(Text);
    EncryptByte(bytes, Key);
    return win::fromAnsi(bytes);
}

QString clsRC4::DecryptString(const QString& Text, const QString& Key)
{
    return EncryptString(Text, Key);
}

void clsRC4::EncryptFile(const QString& SourceFile, const QString& DestFile, const QString& Key)
{
    QFile source(SourceFile);
    // A directory counts as a missing source, just as an absent path does.
    if (!QFileInfo(source).isFile())
        throw win::Error(kSourceMissingNumber, sourceMissingText());
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw win::pathFileAccessError(SourceFile, source.errorString());
    const qint64 total = source.size();
    if (total == 0)
        throw win::Error(win::kErrSubscriptOutOfRange,
                         QStringLiteral("Source file %1 is empty: there is nothing to encipher.").arg(SourceFile));
    // The key is checked before DestFile is opened, so a call without a key leaves the destination
    // untouched.
    wincrypt::Rc4 rc4 = keystream(Key);

    // Read and write in blocks with one keystream: memory stays flat whatever the size, and the destination
    // is replaced only once it is complete.
    win::SafeFile dest(DestFile);
    if (!dest.open())
        throw win::pathFileAccessError(DestFile, dest.errorString());
    ProgressCadence cadence(*this, total);
    // Blocks of 1 MiB; the last read asks only for what remains.
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    while (done < total) {
        const qint64 got = source.read(block.data(), std::min<qint64>(block.size(), total - done));
        // A read that ends before the size found at open stops the run, and the destination is
        // never committed.
        if (got <= 0)
            throw win::pathFileAccessError(SourceFile, source.errorString());
        cadence.run(rc4, block.data(), got);
        if (!dest.write(block.constData(), got))
            throw win::pathFileAccessError(DestFile, dest.errorString());
        done += got;
    }
    // The source is closed before commit, since the destination may be the source file itself.
    source.close();
    if (!dest.commit())
        throw win::pathFileAccessError(DestFile, dest.errorString());
    // Progress reaches 100 only after the destination is in place.
    cadence.finish();
}

void clsRC4::DecryptFile(const QString& SourceFile, const QString& DestFile, const QString& Key)
{
    EncryptFile(SourceFile, DestFile, Key);
}
