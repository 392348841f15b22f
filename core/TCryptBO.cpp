#include "TCryptBO.h"

#include "Settings.h"
#include "crypt/Rc4.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/RegularFile.h"
#include "win/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 kLengthField = 16;
constexpr qint64 kBlock = 1 << 20;

[[noreturn]] void accessError(const QString& path, const QString& reason)
{
    throw win::pathFileAccessError(path, reason);
}

// Only a regular file: a FIFO in the library would hold the caller for good.
void openForReading(QFile& file)
{
    QString reason;
    if (win::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered, &reason))
        return;
    if (errno == ENOENT)
        throw win::Error(win::kErrFileNotFound, QStringLiteral("File not found: %1").arg(win::shownName(file.fileName())));
    accessError(file.fileName(), reason);
}

void openForReplacing(win::SafeFile& out, const QString& path)
{
    if (!out.open())
        accessError(path, out.errorString());
}

void write(win::SafeFile& out, const QString& path, const char* data, qint64 size)
{
    if (!out.write(data, size))
        accessError(path, out.errorString());
}

void commit(win::SafeFile& out, const QString& path)
{
    if (!out.commit())
        accessError(path, out.errorString());
}

// Reads up to size bytes; fewer only at the end of the file.
qint64 readSome(QFile& file, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(data + done, size - done);
        if (got < 0)
            accessError(file.fileName(), file.errorString());
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QByteArray readAt(QFile& file, qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    if (!file.seek(offset))
        accessError(file.fileName(), file.errorString());
    if (readSome(file, out.data(), size) != size)
        accessError(file.fileName(), QStringLiteral("the file ended early"));
    return out;
}

// The reads and writes of a long copy, on a thread of its own: it reads blocks ahead and writes the blocks given
// back in their order, so that the file work overlaps the keystream work of the caller. The first failure stops
// it: next() then raises the read's error, or the file's own for a failed write.
class BlockPipe
{
public:
    struct Block
    {
        QByteArray data;
        qint64 size = 0;
    };

    // `length` bytes of `in` from where it stands, or all of it when negative.
    BlockPipe(QFile& in, qint64 length, win::SafeFile& out, const QString& outPath)
        : m_in(in), m_left(length), m_whole(length < 0), m_out(out), m_outPath(outPath)
    {
        for (Block& b : m_blocks) {
            b.data = QByteArray(kBlock, Qt::Uninitialized);
            m_free.push_back(&b);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~BlockPipe() { stop(); }
    BlockPipe(const BlockPipe&) = delete;
    BlockPipe& operator=(const BlockPipe&) = delete;

    // The next block read, or null at the end.
    Block* next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_error || !m_read.empty() || (m_ended && m_read.empty()); });
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_read.empty())
            return nullptr;
        Block* block = m_read.front();
        m_read.pop_front();
        return block;
    }
    // A block from next() goes to be written.
    void give(Block* block)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written.push_back(block);
        }
        m_changed.notify_all();
    }
    // Waits until every block given is written; raises as next() does.
    void finish()
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_error || m_written.empty(); });
            m_finishing = true;
        }
        m_changed.notify_all();
        stop();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] {
                return m_stopping || !m_written.empty() || (!m_ended && !m_free.empty()) || m_finishing;
            });
            if (m_stopping || m_error)
                return;
            if (!m_written.empty()) { // writes first: they free the blocks
                Block* block = m_written.front();
                lock.unlock();
                const bool ok = m_out.write(block->data.constData(), block->size);
                lock.lock();
                m_written.pop_front();
                m_free.push_back(block);
                if (!ok)
                    m_error = std::make_exception_ptr(win::pathFileAccessError(m_outPath, m_out.errorString()));
                m_changed.notify_all();
                continue;
            }
            if (m_ended || m_free.empty()) {
                if (m_finishing)
                    return;
                continue;
            }
            Block* block = m_free.front();
            m_free.pop_front();
            lock.unlock();
            std::exception_ptr error;
            try {
                const qint64 want = m_whole ? kBlock : std::min(kBlock, m_left);
                block->size = want > 0 ? readSome(m_in, block->data.data(), want) : 0;
                if (!m_whole && want > 0 && block->size == 0)
                    accessError(m_in.fileName(), QStringLiteral("the file ended early"));
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error) {
                m_error = error;
            } else if (block->size == 0) {
                m_ended = true;
                m_free.push_back(block);
            } else {
                m_left -= block->size;
                m_ended = !m_whole && m_left == 0;
                m_read.push_back(block);
            }
            m_changed.notify_all();
        }
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    QFile& m_in;
    qint64 m_left;
    const bool m_whole;
    win::SafeFile& m_out;
    const QString& m_outPath;
    Block m_blocks[4];
    std::deque<Block*> m_free;
    std::deque<Block*> m_read;
    std::deque<Block*> m_written;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::exception_ptr m_error;
    bool m_ended = false;
    bool m_finishing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// A copy this long reads and writes on a thread: below it, the thread would cost more than it saves.
constexpr qint64 kPipedFrom = 8 * kBlock;

// Copies the file from its start to out in blocks, through the keystream when one is given: length bytes, or
// the whole file when length is negative.
// tap sees the enciphered bytes: before rc4 deciphers them when rc4Deciphers, else after it enciphered them.
void pump(QFile& in, qint64 length, win::SafeFile& out, const QString& outPath, wincrypt::Rc4* rc4,
          const TCryptBO::BodyTap& tap = {}, bool rc4Deciphers = false)
{
    if (!in.seek(0))
        accessError(in.fileName(), in.errorString());
    if ((length < 0 ? in.size() : length) >= kPipedFrom) {
        BlockPipe pipe(in, length, out, outPath);
        while (BlockPipe::Block* block = pipe.next()) {
            if (rc4)
                rc4->process(block->data.data(), static_cast<std::size_t>(block->size));
            pipe.give(block);
        }
        pipe.finish();
        return;
    }
    QByteArray block(kBlock, Qt::Uninitialized);
    qint64 left = length;
    while (length < 0 || left > 0) {
        const qint64 want = length < 0 ? kBlock : std::min(kBlock, left);
        const qint64 got = readSome(in, block.data(), want);
        if (got == 0) {
            if (length < 0)
                break;
            accessError(in.fileName(), QStringLiteral("the file ended early"));
        }
        if (tap && rc4Deciphers)
            tap(block.constData(), got);
        if (rc4)
            rc4->process(block.data(), static_cast<std::size_t>(got));
        if (tap && !rc4Deciphers)
            tap(block.constData(), got);
        write(out, outPath, block.constData(), got);
        left -= got;
    }
}

// The length field's text read as a number from its beginning, rounded half to even; 0 when it does not begin
// with one or the number does not fit a 32-bit integer.
qint32 leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    const qsizetype start = i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    const qsizetype digits = i - digitsStart;
    const bool fraction = i < text.size() && text[i] == u'.';
    // A length field as this format writes it (digits only) is read without the general conversion.
    if (!fraction && digits > 0 && digits <= 18) {
        qint64 value = 0;
        for (qsizetype d = digitsStart; d < i; ++d)
            value = value * 10 + (text[d].unicode() - u'0');
        if (negative)
            value = -value;
        return value < -2147483648LL || value > 2147483647LL ? 0 : qint32(value);
    }
    if (fraction) {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok)
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return 0;
    return static_cast<qint32>(rounded);
}

} // namespace

TCryptBO::TCryptBO() = default;

bool TCryptBO::checkCrypted(const QString& filename, TCryptVO* vo)
{
    TCryptVO scratch;
    TCryptVO& record = vo ? *vo : scratch;
    return readTrailer(filename, record) && !record.decryptPassword.isEmpty();
}

bool TCryptBO::checkCrypted(const QString& filename, std::shared_ptr<TCryptVO>& vo)
{
    auto record = vo ? vo : std::make_shared<TCryptVO>();
    if (!readTrailer(filename, *record))
        return false;
    vo = record;
    return !record->decryptPassword.isEmpty();
}

void TCryptBO::ChangeCryptPassword(const QString& cryptfilename, const QString& oldpassword, const QString& newpassword)
{
    QFile file(cryptfilename);
    openForReading(file);
    TCryptVO vo;
    if (!ReadCryptVO(file, vo) || vo.openPassword != oldpassword)
        return;
    const qint64 bodyLength = file.size() - vo.cfgsize - kLengthField;
    vo.islibrary = true;
    vo.openPassword = newpassword;
    vo.decryptPassword = newpassword;

    // The body is copied as it is, still enciphered: the document's password and so its body key stay.
    win::SafeFile out(cryptfilename);
    openForReplacing(out, cryptfilename);
    pump(file, bodyLength, out, cryptfilename, nullptr);
    const QByteArray trailer = trailerBytes(vo);
    write(out, cryptfilename, trailer.constData(), trailer.size());
    file.close();
    commit(out, cryptfilename);
}

void TCryptBO::EncryptFile(const QString& srcfilename, const QString& cryptfilename, const TCryptVO& vo)
{
    if (vo.decryptPassword.isEmpty() || vo.openPassword.isEmpty())
        return;
    TCryptVO probe;
    if (checkCrypted(srcfilename, &probe))
        return;

    QFile source(srcfilename);
    openForReading(source);
    const QByteArray key = win::toAnsi(bodyKey(vo));
    wincrypt::Rc4 rc4(reinterpret_cast<const std::uint8_t*>(key.constData()), static_cast<std::size_t>(key.size()));
    win::SafeFile out(cryptfilename);
    openForReplacing(out, cryptfilename);
    pump(source, -1, out, cryptfilename, &rc4, m_bodyTap);
    const QByteArray trailer = trailerBytes(vo);
    write(out, cryptfilename, trailer.constData(), trailer.size());
    source.close();
    commit(out, cryptfilename);
}

void TCryptBO::DecryptFile(const QString& cryptfilename, const QString& srcfilename, TCryptVO* vo, Target target)
{
    TCryptVO scratch;
    decrypt(cryptfilename, srcfilename, vo ? *vo : scratch, target);
}

void TCryptBO::DecryptFile(const QString& cryptfilename, const QString& srcfilename, std::shared_ptr<TCryptVO>& vo,
                           Target target)
{
    auto record = vo ? vo : std::make_shared<TCryptVO>();
    if (decrypt(cryptfilename, srcfilename, *record, target))
        vo = record;
}

bool TCryptBO::readTrailer(const QString& filename, TCryptVO& vo)
{
    QFile file(filename);
    openForReading(file);
    return ReadCryptVO(file, vo);
}

bool TCryptBO::decrypt(const QString& cryptfilename, const QString& srcfilename, TCryptVO& vo, Target target)
{
    QFile file(cryptfilename);
    openForReading(file);
    if (!ReadCryptVO(file, vo))
        return false;
    const qint64 bodyLength = file.size() - vo.cfgsize - kLengthField;
    const QByteArray key = win::toAnsi(bodyKey(vo));
    wincrypt::Rc4 rc4(reinterpret_cast<const std::uint8_t*>(key.constData()), static_cast<std::size_t>(key.size()));
    win::SafeFile out(srcfilename);
    out.setSynced(target == Target::Durable);
    openForReplacing(out, srcfilename);
    pump(file, bodyLength, out, srcfilename, &rc4, m_bodyTap, true);
    file.close();
    commit(out, srcfilename);
    return true;
}

bool TCryptBO::ReadCryptVO(QFile& file, TCryptVO& vo)
{
    const qint32 cfgsize = ReadCfgSize(file);
    const qint64 size = file.size();
    if (cfgsize <= 0 || size < cfgsize + kLengthField)
        return false;
    QByteArray trailer = readAt(file, size - cfgsize - kLengthField, cfgsize);
    documentCipher(trailer);
    vo.parseXml(win::fromAnsi(trailer));
    vo.cfgsize = cfgsize;
    return true;
}

qint32 TCryptBO::ReadCfgSize(QFile& file)
{
    const qint64 size = file.size();
    if (size <= kLengthField)
        return 0;
    QByteArray field = readAt(file, size - kLengthField, kLengthField);
    documentCipher(field);
    return leadingNumber(win::fromAnsi(field));
}

QByteArray TCryptBO::trailerBytes(const TCryptVO& vo)
{
    QByteArray trailer = win::toAnsi(vo.toXml());
    const QByteArray field = lengthField(trailer.size());
    documentCipher(trailer);
    return trailer + field;
}

void TCryptBO::documentCipher(QByteArray& bytes)
{
    // The key schedule is made once: a walk enciphers a few short texts of every document under this key.
    const QString& key = settings().documentKeyText;
    if (!m_documentKey || m_documentKeyText != key) {
        const QByteArray ansi = win::toAnsi(key);
        m_documentKey.emplace(reinterpret_cast<const std::uint8_t*>(ansi.constData()), std::size_t(ansi.size()));
        m_documentKeyText = key;
    }
    wincrypt::Rc4 rc4 = *m_documentKey;
    rc4.process(bytes.data(), std::size_t(bytes.size()));
}

QByteArray TCryptBO::lengthField(qint64 trailerSize)
{
    QByteArray field = win::toAnsi(QString::number(trailerSize).rightJustified(kLengthField, QLatin1Char('0')));
    documentCipher(field);
    return field;
}

TCryptBO::TrailerState TCryptBO::classify(qint64 size,
                                          const std::function<QByteArray(qint64 offset, qint64 size)>& read,
                                          TCryptVO& vo, QByteArray* tail)
{
    if (size < kLengthField)
        return TrailerState::Damaged;
    const QByteArray storedField = read(size - kLengthField, kLengthField);
    QByteArray field = storedField;
    documentCipher(field);
    // A plain document's last bytes decipher to noise; text there was written as a length field.
    const bool ours = std::all_of(field.cbegin(), field.cend(), [](char c) { return c >= 0x20 && c < 0x7f; });
    const qint32 cfgsize = leadingNumber(win::fromAnsi(field));
    if (cfgsize <= 0 || size < cfgsize + kLengthField)
        return ours ? TrailerState::Damaged : TrailerState::Plain;
    const QByteArray stored = read(size - cfgsize - kLengthField, cfgsize);
    QByteArray trailer = stored;
    documentCipher(trailer);
    vo.parseXml(win::fromAnsi(trailer));
    vo.cfgsize = cfgsize;
    if (tail)
        *tail = stored + storedField;
    if (vo.password.isEmpty())
        return TrailerState::Damaged; // no body key
    return vo.decryptPassword.isEmpty() ? TrailerState::Plain : TrailerState::Encrypted;
}

TCryptBO::TrailerState TCryptBO::trailerState(const QString& filename, TCryptVO* vo)
{
    QFile file(filename);
    openForReading(file);
    TCryptVO scratch;
    return classify(
        file.size(), [&file](qint64 offset, qint64 size) { return readAt(file, offset, size); }, vo ? *vo : scratch,
        nullptr);
}

TCryptBO::TrailerState TCryptBO::readTrailer(win::InPlaceFile& file, TCryptVO& vo, QByteArray& tail)
{
    // One read serves the usual trailer of a few hundred bytes.
    const qint64 size = file.size();
    const qint64 endStart = std::max<qint64>(0, size - 512);
    QByteArray end;
    if (!file.readAt(endStart, size - endStart, end))
        accessError(file.path(), file.errorString());
    return classify(
        size,
        [&](qint64 offset, qint64 length) {
            if (offset >= endStart)
                return end.mid(offset - endStart, length);
            QByteArray more;
            if (!file.readAt(offset, length, more))
                accessError(file.path(), file.errorString());
            return more;
        },
        vo, &tail);
}

TCryptBO::TrailerChange TCryptBO::trailerChange(const TCryptVO& vo, const QByteArray& tail, qint64 fileSize)
{
    return {fileSize - tail.size(), tail, trailerBytes(vo)};
}

namespace {

// The first and one past the last index where the stored bytes (zero beyond their end, as a hole reads) differ
// from the new ones; an empty span when they are the same.
std::pair<qint64, qint64> differingSpan(const QByteArray& stored, const QByteArray& wanted)
{
    auto at = [&stored](qint64 i) { return i < stored.size() ? stored[i] : '\0'; };
    qint64 first = 0;
    while (first < wanted.size() && at(first) == wanted[first])
        ++first;
    qint64 end = wanted.size();
    while (end > first && at(end - 1) == wanted[end - 1])
        --end;
    return {first, end};
}

} // namespace

bool TCryptBO::writeTrailerChange(win::InPlaceFile& file, const TrailerChange& change)
{
    const qint64 body = change.bodyLength;
    const QByteArray& wanted = change.newTail;
    const qint64 trailerSize = wanted.size() - kLengthField;
    const qint64 size = file.size();
    auto write = [&file](qint64 offset, const QByteArray& data) {
        if (!file.writeAt(offset, data))
            accessError(file.path(), file.errorString());
    };
    // One write within one page makes the whole change when the new end reaches at least as far as the old one
    // (it covers the old length field), or when the old field lies wholly behind the new end: until the file
    // is cut there it still gives a length that reads the new record followed by what is left of the old one.
    {
        const qint64 stored = size - body;
        const auto [first, end] = differingSpan(change.oldTail, wanted);
        const qint64 upTo = wanted.size() > stored ? wanted.size() : end;
        if ((wanted.size() >= stored || stored - wanted.size() >= kLengthField) &&
            win::InPlaceFile::withinOnePage(body + first, upTo - first)) {
            if (first < upTo)
                write(body + first, wanted.mid(first, upTo - first));
            if (stored > wanted.size() && !file.truncate(body + wanted.size()))
                accessError(file.path(), file.errorString());
            return true;
        }
        // Shorter by less than a length field: the new end and, behind what is left of the old field, a field
        // that reads the new record followed by what lies behind it, in one write; then the cut.
        if (wanted.size() < stored &&
            win::InPlaceFile::withinOnePage(body + first, size + kLengthField - body - first)) {
            write(body + first, wanted.mid(first) + QByteArray(stored - wanted.size(), '\0') + lengthField(stored));
            if (!file.truncate(body + wanted.size()))
                accessError(file.path(), file.errorString());
            return true;
        }
    }
    const QByteArray trailer = wanted.left(trailerSize);
    const auto [first, end] = differingSpan(change.oldTail, trailer);
    if (!win::InPlaceFile::withinOnePage(body + first, end - first))
        return false;
    // 1. The length field behind room for the new trailer and its field: the old record still reads.
    if (size - kLengthField < body + trailerSize + kLengthField) {
        qint64 at = std::max(size, body + trailerSize + kLengthField);
        if (!win::InPlaceFile::withinOnePage(at, kLengthField))
            at += kLengthField; // the next page holds it whole
        write(at, lengthField(at - body));
    }
    // 2. The new record, and 3. its length field in the room that is not read: in one write when that stays
    // within the page.
    if (win::InPlaceFile::withinOnePage(body + first, wanted.size() - first)) {
        write(body + first, wanted.mid(first));
    } else {
        if (first != end)
            write(body + first, trailer.mid(first, end - first));
        write(body + trailerSize, wanted.right(kLengthField));
    }
    // 4. The file's end.
    if (!file.truncate(body + wanted.size()))
        accessError(file.path(), file.errorString());
    return true;
}

void TCryptBO::repairTrailer(win::InPlaceFile& file, const TrailerChange& change)
{
    if (!file.writeAt(change.bodyLength, change.newTail) || !file.truncate(change.bodyLength + change.newTail.size()) ||
        !file.sync())
        accessError(file.path(), file.errorString());
}

QString TCryptBO::bodyKey(const TCryptVO& vo) const
{
    return settings().documentKeyText + vo.password;
}
