/*
 * Reads and rewrites the resource trailer appended to a program file. read() checks the footer at
 * the file's end. For a 64-bit little-endian ELF program it also checks that the trailer begins
 * exactly where elfImageSize() says the image ends. It then parses the index into DataResource
 * entries, each checked to lie between the trailer start and the index. load() and copyTo() reopen
 * the file by path and stream one entry through copyRange(). ResourceUpdate collects Pending
 * entries keyed by sameKey(); commitTo() writes image, data blocks, a fresh index and the footer
 * in that order, so every offset is known before the index is written.
 */
#include "DataResources.h"

#include "Error.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <limits>

namespace win {
namespace {

// The footer's last eight bytes; a file whose tail lacks them is taken to have no trailer.
constexpr char kMagic[8] = {'W', 'R', 'S', 'R', 'C', '\0', '\1', '\0'};
// Footer layout: trailer start (8), index offset (8), entry count (4), a zero field (4), magic
// (8), 32 bytes in all.
constexpr qint64 kFooterSize = 8 + 8 + 4 + 4 + 8;
// Largest block read or handed to a sink at once, so a resource passing through copyRange never
// has to sit in memory whole.
constexpr qint64 kBlock = 64 * 1024;

[[noreturn]] void fail(const QString& path, const QString& what)
{
    throw Error(kErrPathFileAccess, QStringLiteral("%1: %2").arg(path, what));
}

// Callers check the bounds first; the check here also lets the compiler see that the read stays inside.
template <typename T> T get(const QByteArray& bytes, qint64 at)
{
    // Comparing against size minus the width, rather than adding the width to at, keeps a huge
    // offset taken from the file from overflowing the test.
    if (at < 0 || at > bytes.size() - qint64(sizeof(T)))
        return T{};
    return qFromLittleEndian<T>(bytes.constData() + at);
}

template <typename T> void append(QByteArray& bytes, T value)
{
    char buf[sizeof(T)];
    // All trailer numbers are little-endian whatever the host.
    qToLittleEndian<T>(value, buf);
    bytes.append(buf, sizeof(T));
}

quint64 addSaturated(quint64 a, quint64 b)
{
    // Offsets and sizes come from the file, so their sum is clamped: a = max − 5 and b = 10 give
    // max instead of wrapping to 4, which would make a damaged table look short.
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// Where an ELF image ends: the furthest of its headers, segments and sections. Anything past it was appended.
// -1 when the file is no 64-bit little-endian ELF image (such files carry resources only with a footer).
// The header tables are read only once they are known to lie inside the file: their sizes come from the file
// itself, and a damaged header must not decide how much is allocated.
qint64 elfImageSize(QFile& file)
{
    // A failing size() (negative) counts as an empty file.
    const auto fileSize = quint64(std::max<qint64>(file.size(), 0));
    auto readAt = [&file](quint64 at, quint64 size) {
        if (!file.seek(qint64(at)))
            return QByteArray();
        return file.read(qint64(size));
    };
    const QByteArray header = readAt(0, 64);
    // Requires the full 64-byte header, the ELF signature, class 2 (64-bit) and data encoding 1
    // (little-endian).
    if (header.size() < 64 ||
        !header.startsWith("\x7F"
                           "ELF") ||
        header[4] != 2 || header[5] != 1)
        return -1;
    // ELF64 header fields: program and section header table offsets, entry sizes and entry counts.
    const auto phoff = get<quint64>(header, 0x20);
    const auto shoff = get<quint64>(header, 0x28);
    const auto phentsize = get<quint16>(header, 0x36);
    const auto phnum = get<quint16>(header, 0x38);
    const auto shentsize = get<quint16>(header, 0x3A);
    const auto shnum = get<quint16>(header, 0x3C);
    const quint64 phsize = quint64(phentsize) * phnum;
    const quint64 shsize = quint64(shentsize) * shnum;
    // Example: phoff 64 with 10 entries of 56 bytes ends at 624; shoff 10000 with 30 entries of 64
    // bytes ends at 11920, so headersEnd is 11920.
    const quint64 headersEnd = std::max({quint64(64), addSaturated(phoff, phsize), addSaturated(shoff, shsize)});
    if (headersEnd > fileSize) // cut short or damaged: the caller refuses it
        return headersEnd > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                        : qint64(headersEnd);
    // From here both tables are known to lie inside the file, so reading them allocates at most
    // the file's size.
    quint64 end = headersEnd;
    // Only entries at least as large as an ELF64 program header are read, stepping by their own
    // size; each segment ends at p_offset (0x08) plus p_filesz (0x20).
    if (phentsize >= 0x38) {
        const QByteArray table = readAt(phoff, phsize);
        for (qint64 at = 0; at + phentsize <= table.size(); at += phentsize)
            end = std::max(end, addSaturated(get<quint64>(table, at + 0x08), get<quint64>(table, at + 0x20)));
    }
    // Sections end at sh_offset (0x18) plus sh_size (0x20); entries smaller than an ELF64 section
    // header skip the loop.
    if (shentsize >= 0x40) {
        const QByteArray table = readAt(shoff, shsize);
        for (qint64 at = 0; at + shentsize <= table.size(); at += shentsize) {
            constexpr quint32 SHT_NOBITS = 8;
            // NOBITS sections occupy no bytes in the file, so their size must not push the end
            // out.
            if (get<quint32>(table, at + 0x04) != SHT_NOBITS)
                end = std::max(end, addSaturated(get<quint64>(table, at + 0x18), get<quint64>(table, at + 0x20)));
        }
    }
    return end > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(end);
}

void copyRange(QFile& from, qint64 offset, qint64 size, const std::function<void(const QByteArray&)>& sink,
               const QString& path)
{
    // Throws on a failed seek or on a read that stops before size bytes; a size of zero only
    // seeks.
    if (!from.seek(offset))
        fail(path, QStringLiteral("cannot read"));
    while (size > 0) {
        const QByteArray block = from.read(std::min(size, kBlock));
        if (block.isEmpty())
            fail(path, QStringLiteral("file ends early"));
        sink(block);
        size -= block.size();
    }
}

bool sameKey(const DataResource& a, const DataResource& b)
{
    // Type and language exactly, name ignoring case: the key under which put() replaces an entry.
    return a.type == b.type && a.language == b.language && a.name.compare(b.name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString DataResources::ownProgramPath()
{
    // The link names the running executable; canonicalFilePath resolves it to the real file, or
    // gives an empty string when it cannot.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

DataResources DataResources::own()
{
    return read(ownProgramPath());
}

DataResources DataResources::read(const QString& programPath)
{
    DataResources out;
    out.m_path = programPath;
    QFile file(programPath);
    // A file that cannot be opened is a file-not-found error; every later failure goes through
    // fail() as a path/file access error.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(kErrFileNotFound, QStringLiteral("%1: %2").arg(programPath, file.errorString()));
    const qint64 size = file.size();
    const qint64 image = elfImageSize(file);
    // Catches an ELF file whose own headers reach past its end; image is -1 for other files, so
    // they never fail here.
    if (image > size)
        fail(programPath, QStringLiteral("the program file is cut short"));

    QByteArray footer;
    // Files shorter than the footer, or whose tail does not end in the magic, have no trailer.
    if (size >= kFooterSize && file.seek(size - kFooterSize))
        footer = file.read(kFooterSize);
    const bool hasFooter = footer.size() == kFooterSize && footer.endsWith(QByteArray(kMagic, sizeof kMagic));
    if (!hasFooter) {
        // An ELF file with bytes past its image but no footer counts as damaged, not as
        // resource-free.
        if (image >= 0 && size > image)
            fail(programPath, QStringLiteral("the resource trailer is damaged"));
        // With no trailer the whole file counts as image, so commitTo() copies all of it before
        // appending a fresh trailer.
        out.m_imageSize = size;
        return out;
    }
    // Values beyond qint64's range turn negative here and are refused by the checks below.
    const auto start = qint64(get<quint64>(footer, 0));
    const auto indexOffset = qint64(get<quint64>(footer, 8));
    const auto count = get<quint32>(footer, 16);
    const qint64 indexEnd = size - kFooterSize;
    // The trailer must begin at or before the index, and the index at or before the footer; for an
    // ELF program the trailer must start exactly where the image ends.
    if (start < 0 || indexOffset < start || indexOffset > indexEnd || (image >= 0 && start != image))
        fail(programPath, QStringLiteral("the resource trailer is damaged"));
    file.seek(indexOffset);
    // The index fills the space from indexOffset up to the footer.
    const QByteArray index = file.read(indexEnd - indexOffset);
    qint64 at = 0;
    // Each entry: type (2), language (2), name length (4), UTF-8 name, offset (8), size (8); a
    // 4-byte name makes a 28-byte entry.
    for (quint32 i = 0; i < count; ++i) {
        if (at + 8 > index.size())
            fail(programPath, QStringLiteral("the resource index is damaged"));
        DataResource entry;
        entry.type = get<quint16>(index, at);
        entry.language = get<quint16>(index, at + 2);
        const auto nameLength = qint64(get<quint32>(index, at + 4));
        at += 8;
        // The first test keeps at + nameLength from overflowing; the second makes room for the
        // name and both 8-byte fields.
        if (nameLength > index.size() - at || at + nameLength + 16 > index.size())
            fail(programPath, QStringLiteral("the resource index is damaged"));
        entry.name = QString::fromUtf8(index.constData() + at, nameLength);
        at += nameLength;
        entry.offset = qint64(get<quint64>(index, at));
        entry.size = qint64(get<quint64>(index, at + 8));
        at += 16;
        // Data must lie between the trailer start and the index; the subtractions avoid
        // overflowing offset + size.
        if (entry.offset < start || entry.size < 0 || entry.offset > indexOffset ||
            entry.size > indexOffset - entry.offset)
            fail(programPath, QStringLiteral("a resource lies outside the trailer"));
        out.m_entries.push_back(entry);
    }
    // Bytes left over after count entries mean the count or the index is damaged.
    if (at != index.size())
        fail(programPath, QStringLiteral("the resource index is damaged"));
    // The trailer start becomes imageSize, the part commitTo() copies unchanged.
    out.m_imageSize = start;
    return out;
}

std::optional<DataResource> DataResources::find(quint16 type, const QString& name,
                                                std::optional<quint16> language) const
{
    // The first match in another language, returned only when no language was asked for and no
    // neutral entry exists.
    std::optional<DataResource> any;
    for (const DataResource& e : m_entries) {
        if (e.type != type || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // With a language only that exact language matches; without one a neutral entry is
        // returned at once.
        if (language ? e.language == *language : e.language == LANG_NEUTRAL)
            return e;
        if (!language && !any)
            any = e;
    }
    return any;
}

QByteArray DataResources::load(const DataResource& entry) const
{
    QByteArray out;
    out.reserve(entry.size);
    // Reopened by path on each call, so the DataResources object holds no open file.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        fail(m_path, file.errorString());
    copyRange(
        file, entry.offset, entry.size, [&out](const QByteArray& b) { out.append(b); }, m_path);
    return out;
}

void DataResources::copyTo(const DataResource& entry, QIODevice& out) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        fail(m_path, file.errorString());
    copyRange(
        file, entry.offset, entry.size,
        [&out, this](const QByteArray& b) {
            // A short write to the device fails the copy, naming this object's path.
            if (out.write(b) != b.size())
                fail(m_path, QStringLiteral("cannot write the resource out"));
        },
        m_path);
}

ResourceUpdate::ResourceUpdate(const QString& programPath, bool deleteExisting)
    : m_source(DataResources::read(programPath))
{
    // With deleteExisting no source entry is kept, so only the resources given later are written.
    if (deleteExisting)
        return;
    for (const DataResource& e : m_source.entries())
        m_entries.push_back(Pending{e, std::nullopt, QString(), {}, true});
}

void ResourceUpdate::put(Pending pending)
{
    // Removing the old entry and appending the new one moves a replaced resource behind all
    // others.
    std::erase_if(m_entries, [&pending](const Pending& p) { return sameKey(p.key, pending.key); });
    m_entries.push_back(std::move(pending));
}

void ResourceUpdate::update(quint16 type, const QString& name, quint16 language, const QByteArray& data)
{
    // The key's offset and size here are placeholders; commitTo() records the real ones from what
    // it writes.
    put(Pending{DataResource{type, name, language, 0, data.size()}, data, QString(), {}, false});
}

void ResourceUpdate::updateFromFile(quint16 type, const QString& name, quint16 language, const QString& filePath)
{
    put(Pending{DataResource{type, name, language, 0, 0}, std::nullopt, filePath, {}, false});
}

void ResourceUpdate::updateFromProducer(quint16 type, const QString& name, quint16 language, Producer producer)
{
    put(Pending{DataResource{type, name, language, 0, 0}, std::nullopt, QString(), std::move(producer), false});
}

void ResourceUpdate::commit()
{
    commitTo(m_source.path());
}

void ResourceUpdate::commitTo(const QString& destination)
{
    const QString& sourcePath = m_source.path();
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        fail(sourcePath, source.errorString());
    SafeFile out(destination);
    if (!out.open())
        fail(destination, out.errorString());
    out.setWriteBehind(true); // a resource may be a whole document
    // written is the new file's length so far, and so the offset of the next block.
    qint64 written = 0;
    auto sink = [&out, &written, &destination](const QByteArray& block) {
        if (!out.write(block))
            fail(destination, out.errorString());
        written += block.size();
    };
    // The image is copied unchanged, so the new trailer starts where the old one did.
    copyRange(source, 0, m_source.imageSize(), sink, sourcePath);

    QByteArray index;
    // Resources follow the order of m_entries; each one's offset is the file length before it and
    // its size is what was written for it.
    for (const Pending& p : m_entries) {
        const qint64 offset = written;
        // data is taken first, then a kept source entry, then a producer; a file path is used only
        // when none of these is set.
        if (p.data) {
            sink(*p.data);
        } else if (p.fromSource) {
            copyRange(source, p.key.offset, p.key.size, sink, sourcePath);
        } else if (p.producer) {
            // The producer's blocks go straight to the new file, bypassing sink but counted in
            // written alike.
            p.producer([&out, &written, &destination](const char* data, qint64 size) {
                if (!out.write(data, size))
                    fail(destination, out.errorString());
                written += size;
            });
        } else {
            QFile file(p.file);
            if (!file.open(QIODevice::ReadOnly))
                fail(p.file, file.errorString());
            // Reading stops at an empty block, which also happens on a read error, hence the error
            // check after the loop.
            for (QByteArray block = file.read(kBlock); !block.isEmpty(); block = file.read(kBlock))
                sink(block);
            if (file.error() != QFileDevice::NoError)
                fail(p.file, file.errorString());
        }
        const QByteArray name = p.key.name.toUtf8();
        append<quint16>(index, p.key.type);
        append<quint16>(index, p.key.language);
        append<quint32>(index, quint32(name.size()));
        index.append(name);
        append<quint64>(index, quint64(offset));
        append<quint64>(index, quint64(written - offset));
    }
    // The index follows the last data block, and its offset goes into the footer.
    const qint64 indexOffset = written;
    QByteArray footer;
    // The footer mirrors the layout read() parses: start, index offset, count, a zero field,
    // magic.
    append<quint64>(footer, quint64(m_source.imageSize()));
    append<quint64>(footer, quint64(indexOffset));
    append<quint32>(footer, quint32(m_entries.size()));
    append<quint32>(footer, 0);
    footer.append(kMagic, sizeof kMagic);
    sink(index);
    sink(footer);
    // The source's permissions, and so its run bits, are set before the new file is committed into
    // place.
    if (!out.setPermissions(source.permissions()) || !out.commit())
        fail(destination, out.errorString());
}

} // namespace win
