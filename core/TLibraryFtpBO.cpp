/*
 * Carries out library operations on an FTP server, opening a new connection for each call. Folder
 * and document changes go through CFtp in OnServer; listings, fetches and uploads go through
 * FTPClass. Keys and names are checked before any connection, so a separator or a dot entry never
 * reaches the server. The tree load, the count, the kept-content listing and the lock-password
 * walk all move down by CurrentFolder plus a backslash and the child's name. The walk fetches each
 * document that lacks the change into a private temp folder, runs the host's per-file step,
 * uploads only changed copies, and raises an error listing the documents it could not store back.
 */
#include "TLibraryFtpBO.h"

#include "CFtp.h"
#include "FTPClass.h"
#include "FtpLeftovers.h"
#include "FtpReplace.h"
#include "Logging.h"
#include "TCryptBO.h"
#include "TCryptVO.h"
#include "TConfigBO.h"
#include "LibraryNodes.h"
#include "TConfigVO.h"
#include "controls/MessageBox.h"
#include "modFile.h"
#include "modMessages.h"
#include "modString.h"
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr int kMsgFtpFailed = 1533;
constexpr int kMsgRootNotExist = 1534;
using win::kErrBadFileName;
using win::kErrPathNotFound;

bool isDotEntry(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A single name of a folder or document: no separator, nothing that climbs out of its folder.
bool validName(const QString& name)
{
    return !name.isEmpty() && !isDotEntry(name) && !name.contains(u'\\') && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

// A folder key: "\" or "\name\...\".
bool validFolderKey(const QString& key)
{
    // Examples: "\" and "\a\b\" pass; "a\" fails on its start, and "\a\\" fails because its empty
    // middle part is no valid name.
    if (!key.startsWith(u'\\') || !key.endsWith(u'\\'))
        return false;
    const QStringList parts = key.mid(1, key.size() - 2).split(u'\\');
    // For "\" itself the split gives one empty part, which validName rejects, so the root must be
    // accepted before the parts are checked.
    if (key.size() == 1)
        return true;
    return std::all_of(parts.begin(), parts.end(), validName);
}

// A listed name the tree can hold as part of a key.
bool listable(const QString& name)
{
    // Keys join names with backslashes, so a listed name holding a separator would split into
    // parts that do not exist; such names are left out of every walk.
    return !name.contains(u'\\') && !name.contains(u'/');
}

int kindOf(const QString& name)
{
    // The position of the first dot is passed. Image 0 is treated throughout this file as "not a
    // document".
    return librarynodes::DocumentImage(name, name.indexOf(u'.'));
}

// Documents one a line, whatever their names hold.
QString shownLines(const QStringList& names)
{
    QStringList shown;
    for (const QString& name : names)
        shown << win::shownName(name);
    return shown.join(QStringLiteral("\r\n"));
}

// The description of a listing the server never finished, when that is the error being handled: the tree, the
// count and the walk say so rather than pass over what it would have held.
std::optional<QString> unfinishedListing()
{
    // Rethrows the exception now being handled, so it may only be called from inside a catch
    // handler; with none active, `throw;` ends the program.
    try {
        throw;
    } catch (const win::Error& e) {
        if (e.number() == win::kErrFtpListing)
            return e.description();
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "unfinishedListing", "any other error is its caller's to judge");
    }
    return std::nullopt;
}

} // namespace

TLibraryFtpBO::TLibraryFtpBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword)
    : m_config(config), m_changeFilePassword(std::move(changeFilePassword))
{
}

void TLibraryFtpBO::ShowMessage(int id)
{
    controls::MsgBox(LoadResString(id), controls::MsgButtons::OK, m_config.getCaption());
}

bool TLibraryFtpBO::ConnectFtp(CFtp& client, const TConfigLibVO& lib)
{
    return client.connect(lib.ftpServer(), lib.ftpUser(), lib.ftpPassword(), lib.rootFolder());
}

bool TLibraryFtpBO::OpenFtp(FTPClass& client, const TConfigLibVO& lib)
{
    return client.OpenFTP(lib.ftpServer(), lib.ftpUser(), lib.ftpPassword(), false);
}

void TLibraryFtpBO::checkRootExist(const TConfigLibVO& lib)
{
    try {
        CFtp client;
        const bool connected = ConnectFtp(client, lib);
        const QString root = lib.rootFolder();
        // The root counts as missing only on a successful connection whose root is neither empty
        // nor "/". A failed connection shows no message here.
        const bool missing = connected && root != QLatin1String("/") && !root.isEmpty() && !client.ExistDirectory({});
        // The connection is closed before the message box, so it is not held while the dialog
        // waits.
        client.disconnect();
        if (missing)
            ShowMessage(kMsgRootNotExist);
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::checkRootExist",
                          "the root check shows nothing but its message");
    }
}

bool TLibraryFtpBO::OnServer(const TConfigLibVO& lib, const char* where, bool valid,
                             const std::function<bool(CFtp&)>& request)
{
    try {
        // Invalid keys or names fail before any connection is made.
        if (!valid)
            return false;
        CFtp client;
        // The request runs only once the connection is made; either failure gives false.
        const bool done = ConnectFtp(client, lib) && request(client);
        client.disconnect();
        return done;
    } catch (...) {
        win::logSwallowed(lcFtpClient(), where, "a folder or document operation reports only its failure");
        return false;
    }
}

bool TLibraryFtpBO::AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    // The path is the key plus the name: parent "\a\" and name "b" give "\a\b".
    return OnServer(lib, "TLibraryFtpBO::AddFolder", validFolderKey(parent) && validName(name),
                    [&](CFtp& client) { return client.CreateDirectory(parent + name); });
}

bool TLibraryFtpBO::ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                                 const QString& NewName)
{
    return OnServer(lib, "TLibraryFtpBO::ModifyFolder", validFolderKey(parent) && validName(OldName) && validName(NewName),
                    [&](CFtp& client) { return client.RenameFile(parent, OldName, NewName); });
}

bool TLibraryFtpBO::DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                                 TFolderKept* kept)
{
    const bool valid = validFolderKey(parent) && validName(name);
    if (OnServer(lib, "TLibraryFtpBO::DeleteFolder", valid,
                 [&](CFtp& client) { return client.DeleteDirectory(parent + name); }))
        return true;
    // The listing of what kept the folder is made only for a valid request and when the caller
    // asked for it.
    if (!valid || !kept)
        return false;
    // The server keeps a folder that is not empty; what in it the tree does not show is what the user cannot
    // see there.
    try {
        const auto config = m_config.getConfigVO();
        FTPClass client;
        if (OpenFtp(client, lib)) {
            if (client.SetCurrentFolder(lib.rootFolder() + parent + name))
                CollectKept(client, QString(), *config, *kept);
            client.CloseFTP();
        }
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::DeleteFolder", "what kept the folder is named as far as listed");
    }
    // The delete failed, so the result stays false even when kept was filled.
    return false;
}

bool TLibraryFtpBO::CollectKept(FTPClass& client, const QString& below, const TConfigVO& config, TFolderKept& kept)
{
    using Reason = TFolderKept::Reason;
    // Paths are relative to the folder being deleted: "x" at its top, "a\x" inside its subfolder
    // "a".
    const auto pathOf = [&](const QString& name) { return below.isEmpty() ? name : below + u'\\' + name; };
    const QString current = client.CurrentFolder();
    FTPFileCollection files = client.Files();
    FTPFileCollection folders = client.Folders();
    const auto byName = [](const FTPFileClass& a, const FTPFileClass& b) { return a.filename < b.filename; };
    // Sorting by name makes the kept list come out in the same order on every server.
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    for (const FTPFileClass& file : files) {
        const int image = kindOf(file.filename);
        // Documents the tree shows are skipped, since the user can see and delete those; anything
        // else counts as NotShown.
        if (image != 0 && listable(file.filename) && librarynodes::IsShown(image, config))
            continue;
        // A false from kept.add ends the whole collection at once, up through every level of
        // recursion.
        if (!kept.add(pathOf(file.filename), Reason::NotShown))
            return false;
    }
    for (const FTPFileClass& folder : folders) {
        if (isDotEntry(folder.filename))
            continue;
        const QString path = pathOf(folder.filename);
        if (!listable(folder.filename)) {
            if (!kept.add(path, Reason::NotShown))
                return false;
            continue;
        }
        // A folder that cannot be entered, or entered at all because the current path is empty, is
        // kept as Unreadable and not descended.
        if (current.isEmpty() || !client.SetCurrentFolder(current + u'\\' + folder.filename)) {
            if (!kept.add(path, Reason::Unreadable))
                return false;
            continue;
        }
        // After the recursion the client stands in the child folder; the next sibling is still
        // reached because it is entered by its full path, built from current.
        if (!CollectKept(client, path, config, kept))
            return false;
    }
    return true;
}

bool TLibraryFtpBO::ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                               const QString& NewName)
{
    // The server's rename serves files and folders alike, so the same checks and request apply.
    return ModifyFolder(lib, parent, OldName, NewName); // one rename request serves both
}

bool TLibraryFtpBO::DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    return OnServer(lib, "TLibraryFtpBO::DeleteFile", validFolderKey(parent) && validName(name),
                    [&](CFtp& client) { return client.DeleteFile(parent + name); });
}

bool TLibraryFtpBO::FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    // Bad input throws instead of returning false, as the caller must not read that as "does not
    // exist".
    if (!validFolderKey(parent) || !validName(name))
        throw win::Error(kErrBadFileName, QStringLiteral("Bad file name: %1").arg(parent + name));
    FTPClass client;
    if (!OpenFtp(client, lib))
        throw win::Error(static_cast<qint32>(inet::ERROR_INTERNET_CANNOT_CONNECT), QStringLiteral("The FTP server cannot be reached"));
    const bool entered = client.SetCurrentFolder(lib.rootFolder() + parent);
    client.CloseFTP();
    if (!entered)
        throw win::Error(kErrPathNotFound, QStringLiteral("Path not found: %1").arg(parent));
    // The match ignores case, so "Report.DOC" finds "report.doc". A folder of that name counts as
    // existing too.
    const auto sameName = [&](const FTPFileClass& entry) { return entry.filename.compare(name, Qt::CaseInsensitive) == 0; };
    const FTPFileCollection files = client.Files();
    const FTPFileCollection folders = client.Folders();
    return std::any_of(files.begin(), files.end(), sameName) || std::any_of(folders.begin(), folders.end(), sameName);
}

void TLibraryFtpBO::LoadRootNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& rootkey)
{
    // Kept outside both traps so that the message is shown after the nodes listed so far are in
    // the tree.
    std::optional<QString> unfinished;
    try {
        if (!validFolderKey(rootkey))
            return;
        const auto config = m_config.getConfigVO();
        FTPClass client;
        if (!OpenFtp(client, lib)) {
            ShowMessage(kMsgFtpFailed);
            return;
        }
        std::vector<TLibraryNode> nodes;
        try {
            if (client.SetCurrentFolder(lib.rootFolder() + rootkey))
                LoadFolderNodes(nodes, client, rootkey, *config);
        } catch (...) {
            win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::LoadRootNode", "what was listed before is shown");
            unfinished = unfinishedListing();
        }
        client.CloseFTP();
        tree.addNodes(std::move(nodes));
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::LoadRootNode", "the tree keeps the nodes added so far");
        unfinished = unfinishedListing();
    }
    // Only an unfinished listing gets a message with its description; any other error is just
    // logged.
    if (unfinished)
        controls::MsgBox(LoadResString(kMsgFtpFailed) + QStringLiteral("\r\n") + *unfinished,
                         controls::MsgButtons::OK, m_config.getCaption());
}

// In the three walks, a folder whose own path cannot be read (CurrentFolder "", a path longer than its buffer)
// is not left for its subfolders: the way back, and the way into them, would start from the wrong folder.

void TLibraryFtpBO::LoadFolderNodes(std::vector<TLibraryNode>& nodes, FTPClass& client, const QString& key,
                                    const TConfigVO& config)
{
    // Read once before the loop, because entering a subfolder moves the client away from this
    // folder.
    const QString current = client.CurrentFolder();
    const FTPFileCollection files = client.Files();
    const FTPFileCollection folders = client.Folders();
    for (const FTPFileClass& folder : folders) {
        if (isDotEntry(folder.filename) || !listable(folder.filename))
            continue;
        const QString childKey = key + folder.filename + u'\\';
        // Each folder node is pushed before its children, so every parent comes ahead of what lies
        // below it in nodes; folders come before the folder's documents.
        nodes.push_back({key, folder.filename, librarynodes::kImageFolder});
        // A subfolder that cannot be entered stays without children.
        if (!current.isEmpty() && client.SetCurrentFolder(current + u'\\' + folder.filename))
            LoadFolderNodes(nodes, client, childKey, config);
    }
    for (const FTPFileClass& file : files) {
        const int image = kindOf(file.filename);
        // A file shows only when it is a known document kind, its name is listable and the
        // configuration shows that kind.
        if (image != 0 && listable(file.filename) && librarynodes::IsShown(image, config))
            nodes.push_back({key, file.filename, image});
    }
}

qint32 TLibraryFtpBO::getLibSize(const TConfigLibVO& lib)
{
    try {
        FTPClass client;
        if (!OpenFtp(client, lib))
            return 0;
        // A root that cannot be entered counts 0.
        const qint32 count = client.SetCurrentFolder(lib.rootFolder()) ? CountFolderFiles(client) : 0;
        client.CloseFTP();
        return count;
    } catch (...) {
        // Checked inside the handler, so unfinishedListing can rethrow and inspect the error; only
        // an unfinished listing is thrown again.
        if (unfinishedListing())
            throw; // no count at all, rather than one of part of the library
        win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::getLibSize", "the count is 0 when the library cannot be read");
        return 0;
    }
}

qint32 TLibraryFtpBO::CountFolderFiles(FTPClass& client)
{
    qint32 count = 0;
    // Every listable document counts, whatever the configuration shows, so the count can be larger
    // than the tree.
    for (const FTPFileClass& file : client.Files())
        if (kindOf(file.filename) != 0 && listable(file.filename))
            ++count;
    const QString current = client.CurrentFolder();
    const FTPFileCollection folders = client.Folders();
    for (const FTPFileClass& folder : folders) {
        // With an empty current path no subfolder is counted.
        if (isDotEntry(folder.filename) || !listable(folder.filename) || current.isEmpty())
            continue;
        if (client.SetCurrentFolder(current + u'\\' + folder.filename))
            count += CountFolderFiles(client);
    }
    return count;
}

QString TLibraryFtpBO::TempFolder()
{
    // The copies live in "temp/" under the product's data folder.
    const QString folder = m_config.GetDataFolder(m_config.getConfigVO()->productName()) + QStringLiteral("temp/");
    if (!modFile::LocalFolderExists(folder)) {
        // Re-keyed copies may be plain documents: no one else may read them.
        if (!QDir().mkpath(folder) ||
            !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            throw win::Error(win::kErrPathFileAccess, QStringLiteral("Cannot create ") + folder);
    }
    return folder;
}

namespace {

// A local file as the file system has it: the step changes each of these when it changes the file.
struct FileStamp
{
    bool known = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    // Two unknown stamps compare equal, which is why the walk also checks known before trusting
    // equality.
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The modification time in nanoseconds: 2 seconds and 5 nanoseconds give 2000000005.
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            quint64(st.st_ino)};
}

// The walk's copies are its own: none outlives the walk, and a killed walk's are removed by the next one.
void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    // Only files are removed, hidden ones included; subfolders are left alone.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

} // namespace

void TLibraryFtpBO::ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword,
                                       const QString& newpassword, TLibraryWalkObserver& observer)
{
    FtpLeftovers leftovers(m_config.GetDataFolder(m_config.getConfigVO()->productName()));
    Walk walk{lib.rootFolder(), oldpassword, newpassword, observer, {}, {}, leftovers, lib.ftpServer(), lib.ftpUser()};
    QString temp;
    std::optional<QString> unfinished;
    try {
        // The folder is emptied before the walk, which removes copies that a killed walk left
        // behind.
        temp = TempFolder();
        emptyFolder(temp);
        FTPClass client;
        if (!OpenFtp(client, lib)) {
            ShowMessage(kMsgFtpFailed);
            return;
        }
        // The leftovers recorded for this server and user are settled on this connection before
        // the walk uploads anything.
        leftovers.settle(client, walk.server, walk.user);
        // The walk starts at the library root with the key "\".
        if (client.SetCurrentFolder(walk.rootFolder))
            ChangeFolderPassword(client, QStringLiteral("\\"), walk);
        client.CloseFTP();
    } catch (...) {
        win::logSwallowed(lcFtpClient(), "TLibraryFtpBO::ChangeLockPassword", "the walk ends at the first error");
        unfinished = unfinishedListing();
    }
    // The folder is emptied again after the walk, also after an error; temp is only empty when
    // TempFolder itself failed.
    if (!temp.isEmpty())
        emptyFolder(temp);
    // A folder that could not be listed holds documents the walk never reached: the change did not go through.
    if (unfinished) {
        QString text = *unfinished;
        if (!walk.notStored.isEmpty())
            text += QStringLiteral("\r\nThese documents could not be stored back and keep their old lock password:\r\n") +
                    shownLines(walk.notStored);
        throw win::Error(win::kErrFtpListing, text);
    }
    if (!walk.notStored.isEmpty()) {
        QString summary = QStringLiteral("These documents could not be stored back and keep their old lock "
                                         "password:\r\n") +
                          shownLines(walk.notStored);
        if (!walk.leftovers.isEmpty())
            summary += QStringLiteral("\r\nThese partial uploads could not be removed from the server; they are "
                                      "removed at the next connection:\r\n") +
                       shownLines(walk.leftovers);
        // Reached only when the walk finished every folder but some uploads failed; leftovers are
        // reported only together with these.
        throw win::Error(kErrCopiesKept, summary);
    }
}

bool TLibraryFtpBO::carriesTheChange(FTPClass& client, const FTPFileClass& file, const Walk& walk)
{
    // With equal passwords the host's step has nothing to change, so every document already
    // carries it.
    if (walk.oldPassword == walk.newPassword)
        return true; // the step changes nothing
    // The usual trailer and its length field take a few hundred bytes.
    constexpr qint64 kEnd = 512;
    QByteArray end;
    // An empty file, or an end that cannot be fetched, means the document is fetched whole and
    // handed to the step.
    if (file.FileSize <= 0 || !client.GetFileEnd(file.filename, file.FileSize, kEnd, end))
        return false;
    // The offset of the fetched end: a 10000-byte file with 512 bytes read gives 9488, and a read
    // at 9900 of 100 bytes returns end.mid(412, 100).
    const qint64 from = file.FileSize - end.size();
    struct BeforeTheEnd
    {
    };
    TCryptBO crypt;
    TCryptVO vo;
    TCryptBO::TrailerState state;
    try {
        state = crypt.classify(
            file.FileSize,
            [&end, from](qint64 offset, qint64 size) {
                // A local type, so that no other exception can be mistaken for "this lies before
                // the end that was read".
                if (offset < from)
                    throw BeforeTheEnd{};
                return end.mid(offset - from, size);
            },
            vo, nullptr);
    } catch (const BeforeTheEnd&) {
        return false; // a trailer longer than the end read: the document is fetched whole
    }
    // For an empty new password, the change is already done only when the document is plain.
    if (walk.newPassword.isEmpty())
        return state == TCryptBO::TrailerState::Plain;
    // Otherwise the document must be an encrypted library document whose open and decrypt
    // passwords both equal the new password.
    return state == TCryptBO::TrailerState::Encrypted && vo.islibrary && vo.openPassword == walk.newPassword &&
           vo.decryptPassword == walk.newPassword;
}

void TLibraryFtpBO::ChangeFolderPassword(FTPClass& client, const QString& key, Walk& walk)
{
    const QString current = client.CurrentFolder();
    const FTPFileCollection files = client.Files();
    const FTPFileCollection folders = client.Folders();
    // Records whether any subfolder was entered, because only then does the client stand away from
    // this folder.
    bool moved = false;
    for (const FTPFileClass& folder : folders) {
        if (isDotEntry(folder.filename) || !listable(folder.filename) || current.isEmpty())
            continue;
        if (client.SetCurrentFolder(current + u'\\' + folder.filename)) {
            moved = true;
            ChangeFolderPassword(client, key + folder.filename + u'\\', walk);
        }
    }
    // The folder's own documents are fetched from and stored back to it.
    if (moved && !client.SetCurrentFolder(current))
        return;
    // Asked for each folder, so the folder is created again if it disappears during the walk.
    const QString temp = TempFolder();
    for (const FTPFileClass& file : files) {
        const QString& name = file.filename;
        if (kindOf(name) == 0 || !listable(name))
            continue;
        const QString document = walk.rootFolder + key + name;
        walk.observer.visiting(document);
        if (carriesTheChange(client, file, walk)) {
            walk.observer.passed(document);
            continue;
        }
        // A copy of its own per document: two documents of the same name never share one.
        QString copy;
        // An 8-letter prefix gives names such as "temp/abcdefgh-Report.doc"; the loop draws again
        // while that name is already taken.
        do
            copy = temp + modString::RandomLetters(8) + u'-' + name;
        while (QFile::exists(copy));
        // A fetch that fails only marks the document visited; it is not listed as not stored.
        if (client.GetFile(name, copy, true)) {
            // Stamped before the step, to tell afterwards whether the step touched the copy.
            const FileStamp fetched = stampOf(copy);
            try {
                if (m_changeFilePassword)
                    m_changeFilePassword(copy, walk.oldPassword, walk.newPassword);
            } catch (...) {
                // The copy is removed and the error rethrown, which ends the walk at the trap in
                // ChangeLockPassword.
                QFile::remove(copy); // the document on the server is as it was
                throw;
            }
            // What the step left as it was needs no upload.
            if (fetched.known && stampOf(copy) == fetched) {
                QFile::remove(copy);
                walk.observer.visited(document);
                continue;
            }
            // A failed upload leaves the document on the server as it was, for the next walk.
            QString beside;
            // The upload reports the path it writes beside the document, and that path is added to
            // walk.record for this server and user.
            const bool stored = client.PutFile(copy, name, true, [&](const QString& path) {
                beside = path;
                walk.record.add(walk.server, walk.user, {path});
            });
            // The local copy is removed whether or not the upload succeeded.
            QFile::remove(copy);
            const QStringList left = client.TakeLeftoverFiles();
            if (!stored)
                walk.notStored << document;
            walk.leftovers += left;
            // The record entry is dropped only when that path is not among the files the client
            // reports as left on the server; a leftover stays recorded for the next connection to
            // settle.
            if (!beside.isEmpty() && !left.contains(beside))
                walk.record.remove(walk.server, walk.user, beside);
        }
        walk.observer.visited(document);
    }
}
