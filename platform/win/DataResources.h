#pragma once

#include "win/WinExport.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Data resources of a program file: named byte blocks by type, name and language. On this platform they sit in
// a trailer appended to the executable, which the loader ignores:
//   program image | data blocks | index | footer (trailer start, index offset, entry count, magic)
// A program without a trailer has no resources. Damage (a trailer cut short, entries outside it) is an error,
// never a crash or a silent empty table.
namespace win {

constexpr quint16 RT_RCDATA = 10;
constexpr quint16 LANG_NEUTRAL = 0;

struct WIN_EXPORT DataResource
{
    quint16 type = RT_RCDATA;
    QString name;
    quint16 language = LANG_NEUTRAL;
    qint64 offset = 0; // in the program file
    qint64 size = 0;
};

class WIN_EXPORT DataResources
{
public:
    // Throws win::Error when the file cannot be read or its trailer is damaged.
    static DataResources read(const QString& programPath);
    static DataResources own(); // of the running program
    static QString ownProgramPath();

    const QString& path() const { return m_path; }
    const std::vector<DataResource>& entries() const { return m_entries; }
    // By type and name (letter case ignored). Without a language: the language-neutral entry before any other.
    std::optional<DataResource> find(quint16 type, const QString& name,
                                     std::optional<quint16> language = std::nullopt) const;
    QByteArray load(const DataResource& entry) const;             // throws win::Error
    void copyTo(const DataResource& entry, QIODevice& out) const; // in blocks; throws win::Error
    qint64 imageSize() const { return m_imageSize; }              // where the trailer begins

private:
    QString m_path;
    qint64 m_imageSize = 0;
    std::vector<DataResource> m_entries;
};

// Adds or replaces resources of a program file, keeping the others; nothing changes on disk before commit.
// Commit writes the whole new file beside the target and renames it into place, with the source's run bits.
// The resources given here follow the kept ones, in the order they were given (a replaced one moves there too),
// so a producer may rely on those given before it having been written.
class WIN_EXPORT ResourceUpdate
{
public:
    explicit ResourceUpdate(const QString& programPath, bool deleteExisting = false); // throws win::Error
    void update(quint16 type, const QString& name, quint16 language, const QByteArray& data);
    // The file is read at commit, in blocks.
    void updateFromFile(quint16 type, const QString& name, quint16 language, const QString& filePath);
    // The bytes are made at commit: the producer hands them to write in as many blocks as it likes, straight
    // into the new file. What it throws ends the commit, the target untouched.
    using Writer = std::function<void(const char* data, qint64 size)>;
    using Producer = std::function<void(const Writer& write)>;
    void updateFromProducer(quint16 type, const QString& name, quint16 language, Producer producer);
    void commit(); // replaces the program itself; throws win::Error, the program untouched
    // Writes the updated program to another path (replacing any file there) and leaves the source as it is.
    void commitTo(const QString& destination);

private:
    struct Pending
    {
        DataResource key;
        std::optional<QByteArray> data; // else copied from m_source (kept entry) or read from file
        QString file;
        Producer producer;
        bool fromSource = false;
    };
    DataResources m_source;
    std::vector<Pending> m_entries;
    void put(Pending pending);
};

} // namespace win
