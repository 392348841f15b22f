#include "DeployDocument.h"

#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "PackagedDocument.h"
#include "Settings.h"
#include "ViewerStub.h"
#include "win/CodePage.h"
#include "win/DataResources.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// The document passes through memory in blocks of this size.
constexpr qint64 kDocumentBlock = 256 * 1024;

[[noreturn]] void refuse(const QString& what)
{
    throw win::Error(win::kErrInvalidArgument, what);
}

// Whether two paths name one file: the same device and inode (a hard link, a link, another spelling of the
// path). False when either does not exist.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Feeds the tag on a thread of its own while the document is enciphered and written: the two take about as
// long, and the wait for the viewer is the longer of them. At most a few blocks wait for it.
class TagThread
{
public:
    explicit TagThread(PackagedDocument::Tag& tag) : m_tag(tag), m_thread([this] { run(); }) {}
    ~TagThread() { stop(); }
    TagThread(const TagThread&) = delete;
    TagThread& operator=(const TagThread&) = delete;

    void add(const char* data, qint64 size)
    {
        QByteArray block(data, size);
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_blocks.size() < kWaiting; });
        m_blocks.push_back(std::move(block));
        m_ready.notify_one();
    }
    // Once every block was added: throws what the tag threw.
    void finish()
    {
        stop();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    static constexpr std::size_t kWaiting = 8;

    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void run()
    {
        for (;;) {
            QByteArray block;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_blocks.empty() || m_done; });
                if (m_blocks.empty())
                    return;
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            m_room.notify_one();
            try {
                if (!m_failure)
                    m_tag.add(block.constData(), block.size());
            } catch (...) {
                m_failure = std::current_exception();
            }
        }
    }

    PackagedDocument::Tag& m_tag;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<QByteArray> m_blocks;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once the rest is there
};

// The folder that e would be written into.
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

DeployRequest DeployRequest::fromTagText(const QString& text)
{
    // A quote would have ended the single quoted argument the tool is started with: the values around it
    // would not be the ones the caller meant.
    if (text.contains(QLatin1Char('"')))
        refuse(QStringLiteral("The tag text contains a double quote"));
    DeployRequest r;
    r.s = GetTagValue(text, QStringLiteral("s"));
    r.e = GetTagValue(text, QStringLiteral("e"));
    r.o = GetTagValue(text, QStringLiteral("o"));
    r.a = GetTagValue(text, QStringLiteral("a"));
    r.k = GetTagValue(text, QStringLiteral("k")).toLower();
    r.v = GetTagValue(text, QStringLiteral("v")).toLower() == QLatin1String("true");
    r.t = GetTagValue(text, QStringLiteral("t"));
    r.p = GetTagValue(text, QStringLiteral("p"));
    return r;
}

QString ViewerProgramFor(const QString& kind)
{
    if (kind == QLatin1String("excel"))
        return QStringLiteral("Sheetcase.exe");
    if (kind == QLatin1String("word"))
        return QStringLiteral("Docucase.exe");
    return QStringLiteral("Slidecase.exe");
}

QString PropertyText(const DeployRequest& r, const QString& storedPassword)
{
    return QStringLiteral("<k>") + r.k + QStringLiteral("</k><v>") +
           (r.v ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("</v><ext>") + r.t +
           QStringLiteral("</ext><o>") + storedPassword + QStringLiteral("</o><p>") + r.p + QStringLiteral("</p>");
}

void DeployDocument(const DeployRequest& r)
{
    if (r.s.isEmpty())
        refuse(QStringLiteral("No source document (tag s) is given"));
    if (r.e.isEmpty())
        refuse(QStringLiteral("No viewer program to write (tag e) is given"));
    if (r.o.isEmpty())
        refuse(QStringLiteral("No open password (tag o) is given"));
    if (r.a.isEmpty())
        refuse(QStringLiteral("No program folder (tag a) is given"));
    if (!QFileInfo(r.s).isFile())
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: no such document").arg(r.s));
    const QString stub = r.a + ViewerProgramFor(r.k);
    if (!QFileInfo(stub).isFile())
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: no such viewer program").arg(stub));
    // The viewer is written over whatever stands at e: never over the tool's own inputs.
    if (sameFile(r.e, r.s))
        refuse(QStringLiteral("%1: the viewer program to write is the source document").arg(r.e));
    if (sameFile(r.e, stub) || sameFile(folderOf(r.e), r.a))
        refuse(QStringLiteral("%1: the viewer program to write lies in the program folder %2").arg(r.e, r.a));
    const QString notAStub = ViewerStub::whyNotAStub(stub);
    if (!notAStub.isEmpty())
        refuse(QStringLiteral("%1 is not a viewer program (%2)").arg(stub, notAStub));

    const QString key = settings().packagingKeyText;
    const OpenPassword::Sealed password = OpenPassword::seal(r.o);
    QByteArray property = Crypt_U::CryptBytes(win::toAnsi(PropertyText(r, password.stored)), key, true);
    property.append('\0');
    if (property.size() > PackagedDocument::kMaxPropertySize)
        refuse(QStringLiteral("The extension, kind or p value is too long to package"));

    QFile source(r.s);
    if (!source.open(QIODevice::ReadOnly))
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: %2").arg(r.s, source.errorString()));
    PackagedDocument::Tag tag(password.keys.tagKey, property);
    const QString documentKey = OpenPassword::documentKey(key, password.keys.secret);

    // Enciphered on its way into the viewer: the document passes through memory one block at a time and is
    // written, and flushed, once. A failed write ends the cipher's loop, which cleans up after itself.
    const auto encipher = [&](const win::ResourceUpdate::Writer& write) {
        TagThread tagging(tag);
        std::exception_ptr failure;
        const auto sink = [&](const char* data, qint64 size) {
            try {
                tagging.add(data, size);
                write(data, size);
                return true;
            } catch (...) {
                failure = std::current_exception();
                return false;
            }
        };
        const bool ok = Crypt_U::CryptStream(source, sink, documentKey, true, kDocumentBlock);
        if (failure)
            std::rethrow_exception(failure);
        tagging.finish();
        if (!ok)
            throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(r.s, source.errorString()));
    };
    const auto writeTag = [&tag](const win::ResourceUpdate::Writer& write) {
        const QByteArray bytes = tag.result();
        write(bytes.constData(), bytes.size());
    };
    win::ResourceUpdate update(stub);
    update.update(win::RT_RCDATA, PackagedDocument::kProperty, win::LANG_NEUTRAL, property);
    update.updateFromProducer(win::RT_RCDATA, PackagedDocument::kDocument, win::LANG_NEUTRAL, encipher);
    update.updateFromProducer(win::RT_RCDATA, PackagedDocument::kTag, win::LANG_NEUTRAL, writeTag);
    // One write beside e, renamed into place: e is the old file or the complete viewer, never a part of one.
    update.commitTo(r.e);
}
