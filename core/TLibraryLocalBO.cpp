#include "TLibraryLocalBO.h"

#include "Logging.h"
#include "TConfigBO.h"
#include "LibraryNodes.h"
#include "TConfigVO.h"
#include "TConfigLibVO.h"
#include "controls/MessageBox.h"
#include "modFile.h"
#include "modMessages.h"
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/SafeFile.h"
#include "win/Swallowed.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using win::kErrBadFileName;
using win::kErrFileExists;
using win::kErrPathNotFound;
using win::kErrPermissionDenied;
constexpr int kMsgRootNotExist = 1534;

[[noreturn]] void badName(const QString& what)
{
    throw win::Error(kErrBadFileName, QStringLiteral("Bad file name: %1").arg(win::shownName(what)));
}

// A single file or folder name: no separator of either kind, not "." or "..", no NUL.
bool isPlainName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

[[noreturn]] void systemError(const QString& path)
{
    const int code = errno;
    const qint32 number = code == ENOENT || code == ENOTDIR     ? kErrPathNotFound
                          : code == EACCES || code == EPERM     ? kErrPermissionDenied
                          : code == EEXIST || code == ENOTEMPTY ? kErrFileExists
                                                                : win::kErrPathFileAccess;
    throw win::Error(number, QStringLiteral("%1: %2").arg(win::shownName(path), QString::fromLocal8Bit(std::strerror(code))));
}

struct Entry
{
    QString name;
    bool isFolder;
};

// Calls `visit(name, isFolder)` for every folder and regular file in `folder` (a native folder path), in the
// order the file system gives. Passed over: symbolic links and other special files, and names a tree key cannot
// carry back to the same file (a "\" inside, bytes that are not a valid file-name encoding).
template <typename Visit> void forEachEntry(const QString& folder, Visit&& visit)
{
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        systemError(folder);
    struct Closer
    {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{dir};
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0)
                systemError(folder);
            return;
        }
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type != DT_DIR && type != DT_REG)
            continue;
        const QByteArrayView rawName(raw);
        if (rawName.contains('\\'))
            continue;
        // A plain ASCII name reads back as it is; only the others need the round trip through the encoding.
        if (std::all_of(rawName.begin(), rawName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            visit(QString::fromLatin1(rawName), type == DT_DIR);
            continue;
        }
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != rawName)
            continue;
        visit(name, type == DT_DIR);
    }
}

// The order of QString::compare(a, b, Qt::CaseInsensitive), with plain ASCII letters folded here: a listing of
// 100,000 names sorts in a fraction of the time. Any other character leaves it to the general compare.
int compareIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if ((x | y) >= 0x80)
            return QtPrivate::compareStrings(a, b, Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The entries of a folder as a listing shows them: folders, then files, each by name regardless of letter case.
void listFolder(const QString& folder, std::vector<QString>& folders, std::vector<QString>& files)
{
    forEachEntry(folder, [&](const QString& name, bool isFolder) { (isFolder ? folders : files).push_back(name); });
    const auto byName = [](const QString& a, const QString& b) {
        const int c = compareIgnoringCase(a, b);
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
}

// lstat of a path, or false.
bool statOf(const QString& path, struct stat& st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isReadOnly(const struct stat& st)
{
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Every name in a folder as the file system holds it, "." and ".." apart; false (errno set) when it cannot be read.
bool rawNames(const QByteArray& folder, std::vector<QByteArray>& names)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        names.emplace_back(raw);
    }
    const int listError = errno;
    ::closedir(dir);
    errno = listError;
    return listError == 0;
}

// Deletes a folder with everything in it, never following a link. A read-only file stops it with an error.
void removeTree(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    if (!rawNames(folder, names))
        systemError(QFile::decodeName(folder));
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            removeTree(path);
        } else {
            if (isReadOnly(st))
                throw win::Error(kErrPermissionDenied,
                                 QStringLiteral("Permission denied: %1").arg(QFile::decodeName(path)));
            if (::unlink(path.constData()) != 0)
                systemError(QFile::decodeName(path));
        }
    }
    if (::rmdir(folder.constData()) != 0)
        systemError(QFile::decodeName(folder));
}

// Whether a folder's tree holds only what the tree shows: folders and documents of shown kinds, none of them
// read-only, every name one a tree key can carry. What does not goes into `kept` (paths from `below`), each folder's
// files before its subfolders, by name; the look stops when `kept` is full, or at the first without one.
bool holdsOnlyShown(const QByteArray& folder, const QString& below, const TConfigVO& config, TFolderKept* kept)
{
    using Reason = TFolderKept::Reason;
    std::vector<QByteArray> names;
    if (!rawNames(folder, names)) {
        if (kept)
            kept->add(below.isEmpty() ? QStringLiteral(".") : below, Reason::Unreadable);
        return false;
    }
    std::sort(names.begin(), names.end());
    bool only = true;
    std::vector<std::pair<QByteArray, QString>> folders;
    for (const QByteArray& raw : names) {
        const QString name = QFile::decodeName(raw);
        const QString path = below.isEmpty() ? name : below + u'\\' + name;
        struct stat st
        {
        };
        const bool listed = ::lstat((folder + '/' + raw).constData(), &st) == 0;
        if (listed && S_ISDIR(st.st_mode) && !raw.contains('\\') && QFile::encodeName(name) == raw) {
            folders.emplace_back(folder + '/' + raw, path);
            continue;
        }
        const int image = TLibraryLocalBO::LocalDocumentImage(name);
        const bool shownKind = image != 0 && librarynodes::IsShown(image, config);
        Reason reason = Reason::NotShown;
        if (!listed)
            reason = Reason::Unreadable;
        else if (raw.contains('\\') || QFile::encodeName(name) != raw || S_ISDIR(st.st_mode))
            reason = Reason::NotShown;
        else if (S_ISLNK(st.st_mode))
            reason = Reason::Link;
        else if (!S_ISREG(st.st_mode))
            reason = Reason::NotAFile;
        else if (!shownKind)
            reason = Reason::NotShown;
        else if (isReadOnly(st))
            reason = Reason::ReadOnly;
        else
            continue; // a document the tree shows
        only = false;
        if (!kept || !kept->add(path, reason))
            return false;
    }
    for (const auto& [path, shown] : folders) {
        if (!holdsOnlyShown(path, shown, config, kept)) {
            only = false;
            if (!kept || kept->more)
                return false;
        }
    }
    return only;
}

// Removes what killed saves left in the folder and, with `below`, in every folder under it (links not followed):
// temporaries of processes that are gone would otherwise stay beside their documents for good.
void sweepTemporaries(const QString& folder, bool below)
{
    win::SafeFile::removeStaleTemporaries(folder);
    if (!below)
        return;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        win::SafeFile::removeStaleTemporaries(it.next());
}

// Renames without ever replacing what is at `to`: rename(2) alone would replace a file or an empty folder there.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE: a link that fails on an existing name, for files.
    struct stat st
    {
    };
    if (!statOf(from, st))
        return false;
    if (S_ISREG(st.st_mode)) {
        if (::link(source.constData(), target.constData()) != 0)
            return false;
        ::unlink(source.constData());
        return true;
    }
    return !statOf(to, st) && ::rename(source.constData(), target.constData()) == 0;
}

} // namespace

TLibraryLocalBO::TLibraryLocalBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword)
    : m_config(config), m_changeFilePassword(std::move(changeFilePassword))
{
}

QString TLibraryLocalBO::LocalPath(const QString& rootFolder, const QString& key)
{
    QString root = rootFolder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty() || root.contains(QChar(0)))
        throw win::Error(kErrPathNotFound, QStringLiteral("The library has no root folder"));
    if (!key.startsWith(QLatin1Char('\\')))
        badName(key);
    QString path = root;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QStringView rest = QStringView(key).mid(1);
    if (rest.isEmpty())
        return path;
    const bool isFolder = rest.endsWith(u'\\');
    std::vector<QStringView> parts;
    for (const QStringView part : (isFolder ? rest.chopped(1) : rest).tokenize(u'\\')) {
        if (!isPlainName(part))
            badName(key);
        parts.push_back(part);
    }
    // Every entry on the way that exists must be the library's own: a folder (last, the document or folder
    // itself), never a link that would lead out of the root. What does not exist yet leads nowhere.
    bool exists = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path += parts[i];
        const bool last = i + 1 == parts.size();
        struct stat st = {};
        if (exists && (exists = statOf(path, st))) {
            if (S_ISLNK(st.st_mode))
                throw win::Error(
                    kErrPermissionDenied,
                    QStringLiteral("Permission denied: %1 is a link; a library never reaches through one").arg(win::shownName(path)));
            if (!last && !S_ISDIR(st.st_mode))
                throw win::Error(kErrPathNotFound, QStringLiteral("Path not found: %1").arg(win::shownName(path)));
        }
        if (!last || isFolder)
            path += QLatin1Char('/');
    }
    return path;
}

int TLibraryLocalBO::LocalDocumentImage(QStringView name)
{
    return librarynodes::DocumentImage(name, name.lastIndexOf(u'.'));
}

QString TLibraryLocalBO::FolderPath(const TConfigLibVO& lib, const QString& key)
{
    if (!key.endsWith(QLatin1Char('\\')))
        badName(key);
    const QString path = LocalPath(lib.rootFolder(), key);
    struct stat st
    {
    };
    if (!statOf(path, st) || !S_ISDIR(st.st_mode))
        throw win::Error(kErrPathNotFound, QStringLiteral("Path not found: %1").arg(win::shownName(path)));
    return path;
}

QString TLibraryLocalBO::ItemPath(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    if (!isPlainName(name))
        badName(parent + name);
    return FolderPath(lib, parent) + name;
}

void TLibraryLocalBO::checkRootExist(const TConfigLibVO& lib)
{
    try {
        if (!modFile::LocalFolderExists(lib.rootFolder()))
            controls::MsgBox(LoadResString(kMsgRootNotExist), controls::MsgButtons::OK, m_config.getCaption());
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::checkRootExist", "the check never raises; the tree shows what it finds");
    }
}

bool TLibraryLocalBO::AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    try {
        sweepTemporaries(FolderPath(lib, parent), false);
        const QString path = ItemPath(lib, parent, name);
        return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::AddFolder", "a folder operation reports only whether it worked");
        return false;
    }
}

bool TLibraryLocalBO::ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                                   const QString& NewName)
{
    return Rename(lib, parent, OldName, NewName, true);
}

bool TLibraryLocalBO::Rename(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                             const QString& NewName, bool folder)
{
    try {
        sweepTemporaries(FolderPath(lib, parent), false);
        const QString from = ItemPath(lib, parent, OldName);
        const QString to = ItemPath(lib, parent, NewName);
        struct stat st
        {
        };
        if (!statOf(from, st) || !(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
            return false;
        return from == to || renameNoReplace(from, to);
    } catch (...) {
        win::logSwallowed(lcCore(), folder ? "TLibraryLocalBO::ModifyFolder" : "TLibraryLocalBO::ModifyFile",
                          "a folder or document operation reports only whether it worked");
        return false;
    }
}

bool TLibraryLocalBO::DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                                   TFolderKept* kept)
{
    try {
        const QString path = ItemPath(lib, parent, name);
        struct stat st
        {
        };
        if (!statOf(path, st) || !S_ISDIR(st.st_mode))
            return false;
        // Whatever the tree does not show (hidden kinds, files without a kind, owner files, links) or what a
        // deletion would stop at half way (a read-only document) keeps the whole folder.
        sweepTemporaries(FolderPath(lib, parent), false);
        sweepTemporaries(path, true);
        const std::shared_ptr<TConfigVO> config = m_config.getConfigVO();
        if (!holdsOnlyShown(QFile::encodeName(path), QString(), *config, kept))
            return false;
        removeTree(QFile::encodeName(path));
        return true;
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::DeleteFolder",
                          "a folder operation reports only whether it worked");
        return false;
    }
}

bool TLibraryLocalBO::ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                                 const QString& NewName)
{
    return Rename(lib, parent, OldName, NewName, false);
}

bool TLibraryLocalBO::DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    try {
        sweepTemporaries(FolderPath(lib, parent), false);
        const QString path = ItemPath(lib, parent, name);
        struct stat st
        {
        };
        if (!statOf(path, st) || S_ISDIR(st.st_mode) || isReadOnly(st))
            return false;
        return ::unlink(QFile::encodeName(path).constData()) == 0;
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::DeleteFile",
                          "a document operation reports only whether it worked");
        return false;
    }
}

bool TLibraryLocalBO::FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    const QString path = ItemPath(lib, parent, name);
    struct stat st
    {
    };
    if (statOf(path, st))
        return true;
    if (errno != ENOENT)
        systemError(path);
    return false;
}

void TLibraryLocalBO::ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword,
                                         const QString& newpassword, TLibraryWalkObserver& walk)
{
    ChangeFolderPassword(LocalPath(lib.rootFolder(), QStringLiteral("\\")), oldpassword, newpassword, walk);
}

qint32 TLibraryLocalBO::getLibSize(const TConfigLibVO& lib)
{
    try {
        return CountFolderFiles(LocalPath(lib.rootFolder(), QStringLiteral("\\")));
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::getLibSize", "a library that cannot be counted counts 0");
        return 0;
    }
}

// One folder of a tree fill: its subfolders' names and listings and its shown documents' nodes, in the order of
// listFolder. A folder that could not be listed keeps its error.
struct TLibraryLocalBO::FolderListing
{
    QString path; // native, ending with "/"
    QString key;
    std::vector<QString> folders;
    std::vector<FolderListing> subfolders;
    std::vector<TLibraryNode> documents;
    std::exception_ptr error;
    size_t nodes = 0; // the root's: the nodes of the whole tree, for room made at once
};

// Reading the file system is most of a big fill and folders read side by side: a few threads take the folders
// from one queue and queue the subfolders they find.
void TLibraryLocalBO::ListTree(FolderListing& root, const TConfigVO& config)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FolderListing*> queue{&root};
    int busy = 0;
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !queue.empty() || busy == 0; });
            if (queue.empty())
                return;
            FolderListing* folder = queue.back();
            queue.pop_back();
            ++busy;
            lock.unlock();
            try {
                std::vector<QString> files;
                listFolder(folder->path, folder->folders, files);
                folder->subfolders.resize(folder->folders.size());
                for (size_t i = 0; i < folder->folders.size(); ++i) {
                    folder->subfolders[i].path = folder->path + folder->folders[i] + QLatin1Char('/');
                    folder->subfolders[i].key = folder->key + folder->folders[i] + QLatin1Char('\\');
                }
                folder->documents.reserve(files.size());
                for (QString& name : files) {
                    const int image = LocalDocumentImage(name);
                    if (image != 0 && librarynodes::IsShown(image, config))
                        folder->documents.push_back({folder->key, std::move(name), image});
                }
            } catch (...) {
                // Kept for the fill, which stops at this folder as a listing in one go would.
                folder->error = std::current_exception();
                folder->subfolders.clear();
            }
            lock.lock();
            root.nodes += folder->subfolders.size() + folder->documents.size();
            for (FolderListing& sub : folder->subfolders)
                queue.push_back(&sub);
            --busy;
            changed.notify_all();
        }
    };
    std::vector<std::jthread> helpers; // joined on the way out
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    try {
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No further thread to be had: the threads there are list the whole tree.
    }
    work();
}

void TLibraryLocalBO::LoadRootNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& rootkey)
{
    try {
        const QString folder = FolderPath(lib, rootkey);
        const std::shared_ptr<TConfigVO> config = m_config.getConfigVO();
        FolderListing listing;
        listing.path = folder;
        listing.key = rootkey;
        ListTree(listing, *config);
        std::vector<TLibraryNode> nodes;
        nodes.reserve(listing.nodes);
        try {
            LoadFolderNodes(nodes, listing);
        } catch (...) {
            win::logSwallowed(lcCore(), "TLibraryLocalBO::LoadRootNode", "what was listed before is shown");
        }
        tree.addNodes(std::move(nodes));
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryLocalBO::LoadRootNode", "the nodes added so far stay");
    }
}

qint32 TLibraryLocalBO::CountFolderFiles(const QString& folder)
{
    qint32 count = 0;
    forEachEntry(folder, [&](const QString& name, bool isFolder) {
        if (isFolder)
            count += CountFolderFiles(folder + name + QLatin1Char('/'));
        else if (LocalDocumentImage(name) != 0)
            ++count;
    });
    return count;
}

void TLibraryLocalBO::ChangeFolderPassword(const QString& folder, const QString& oldpassword,
                                           const QString& newpassword, TLibraryWalkObserver& walk)
{
    std::vector<QString> folders;
    std::vector<QString> files;
    listFolder(folder, folders, files);
    for (const QString& name : folders)
        ChangeFolderPassword(folder + name + QLatin1Char('/'), oldpassword, newpassword, walk);
    for (const QString& name : files) {
        if (LocalDocumentImage(name) == 0)
            continue;
        const QString path = folder + name;
        walk.visiting(path);
        if (m_changeFilePassword)
            m_changeFilePassword(path, oldpassword, newpassword);
        walk.visited(path);
    }
}

void TLibraryLocalBO::LoadFolderNodes(std::vector<TLibraryNode>& nodes, FolderListing& folder)
{
    if (folder.error)
        std::rethrow_exception(folder.error);
    for (size_t i = 0; i < folder.subfolders.size(); ++i) {
        nodes.push_back({folder.key, std::move(folder.folders[i]), librarynodes::kImageFolder});
        LoadFolderNodes(nodes, folder.subfolders[i]);
    }
    std::move(folder.documents.begin(), folder.documents.end(), std::back_inserter(nodes));
    std::vector<TLibraryNode>().swap(folder.documents);
}
