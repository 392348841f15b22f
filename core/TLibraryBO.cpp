/*
 * Sends each library command to the local or the FTP storage, as the given record selects, and
 * decides which errors reach the caller. Folder and document changes, tree loads and the root
 * check log and swallow every exception. FileExists and ChangeLockPassword let errors through.
 * getLibSize lets only an unfinished FTP listing through and counts any other failure as 0.
 */
#include "TLibraryBO.h"

#include "Logging.h"
#include "TConfigBO.h"
#include "TLibraryFtpBO.h"
#include "TLibraryLocalBO.h"
#include "TConfigLibVO.h"
#include "win/Error.h"
#include "win/Swallowed.h"

// The local storage gets a copy of changeFilePassword and the FTP storage gets the moved function.
// This is only sound because m_local is declared, and so initialised, before m_ftp; reordering the
// members would hand the local storage a moved-from function.
TLibraryBO::TLibraryBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword)
    : m_config(config), m_local(std::make_unique<TLibraryLocalBO>(config, changeFilePassword)),
      m_ftp(std::make_unique<TLibraryFtpBO>(config, std::move(changeFilePassword)))
{
}

TLibraryBO::~TLibraryBO() = default;

void TLibraryBO::setFtpStorage(std::unique_ptr<TLibraryStorage> storage)
{
    // A null storage makes every FTP library unreachable: quietly returns false, FileExists throws
    // and getLibSize counts 0.
    m_ftp = std::move(storage);
}

TLibraryStorage* TLibraryBO::storage(const TConfigLibVO& lib)
{
    return lib.isFtp() ? m_ftp.get() : m_local.get();
}

// The folder and document operations (false), the count and the partial loads end quietly: the storages trap their own
// errors, and these traps cover what they let through.

bool TLibraryBO::quietly(const TConfigLibVO& lib, const char* where,
                         const std::function<bool(TLibraryStorage&)>& operation)
{
    try {
        TLibraryStorage* s = storage(lib);
        // With no storage the operation is never called and the result is false.
        return s && operation(*s);
    } catch (...) {
        win::logSwallowed(lcCore(), where, "a folder or document operation reports only that it was not done");
        return false;
    }
}

void TLibraryBO::checkRootExist(const TConfigLibVO& lib)
{
    try {
        if (TLibraryStorage* s = storage(lib))
            s->checkRootExist(lib);
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::checkRootExist", "the root check never raises");
    }
}

bool TLibraryBO::AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    return quietly(lib, "TLibraryBO::AddFolder", [&](TLibraryStorage& s) { return s.AddFolder(lib, parent, name); });
}

bool TLibraryBO::ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                              const QString& NewName)
{
    return quietly(lib, "TLibraryBO::ModifyFolder",
                   [&](TLibraryStorage& s) { return s.ModifyFolder(lib, parent, OldName, NewName); });
}

bool TLibraryBO::DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                              TFolderKept* kept)
{
    return quietly(lib, "TLibraryBO::DeleteFolder",
                   [&](TLibraryStorage& s) { return s.DeleteFolder(lib, parent, name, kept); });
}

bool TLibraryBO::ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                            const QString& NewName)
{
    return quietly(lib, "TLibraryBO::ModifyFile",
                   [&](TLibraryStorage& s) { return s.ModifyFile(lib, parent, OldName, NewName); });
}

bool TLibraryBO::DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    return quietly(lib, "TLibraryBO::DeleteFile", [&](TLibraryStorage& s) { return s.DeleteFile(lib, parent, name); });
}

bool TLibraryBO::FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name)
{
    TLibraryStorage* s = storage(lib);
    // Unlike the quiet operations, a missing storage is an error here, so that a save never goes
    // ahead on a guess.
    if (!s)
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("The library cannot be reached"));
    return s->FileExists(lib, parent, name);
}

void TLibraryBO::LoadTree(const TConfigLibVO& lib, TLibraryTreeSink& tree)
{
    try {
        // The tree is cleared first so that a reload does not add nodes twice. The root node goes
        // in before the storage is asked, so it stays even when the load fails.
        tree.clear();
        tree.addNodes({TLibraryNode{QString(), lib.name(), kImageRoot}});
        if (TLibraryStorage* s = storage(lib))
            s->LoadRootNode(lib, tree, QStringLiteral("\\"));
        // Selection comes after the load, because the selected key may lie below the root; a key
        // that names no node throws and is swallowed below.
        tree.select(SelectedKey);
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::LoadTree", "the tree keeps the nodes added so far");
    }
}

void TLibraryBO::LoadTreeNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& key)
{
    try {
        if (TLibraryStorage* s = storage(lib))
            s->LoadRootNode(lib, tree, key);
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::LoadTreeNode", "the tree keeps the nodes added so far");
    }
}

void TLibraryBO::ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword, const QString& newpassword,
                                    TLibraryWalkObserver& walk)
{
    // There is no trap here: an exception from the walk goes straight to the caller, and a missing
    // storage does nothing.
    if (TLibraryStorage* s = storage(lib))
        s->ChangeLockPassword(lib, oldpassword, newpassword, walk);
}

qint32 TLibraryBO::getLibSize(const TConfigLibVO& lib)
{
    try {
        TLibraryStorage* s = storage(lib);
        return s ? s->getLibSize(lib) : 0;
    } catch (const win::Error& e) {
        // Only this error number passes; every other win::Error falls through to the logged count
        // of 0.
        if (e.number() == win::kErrFtpListing)
            throw; // a server that never finished a listing: there is no count
        win::logSwallowed(lcCore(), "TLibraryBO::getLibSize", "a library that cannot be counted counts 0");
        return 0;
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::getLibSize", "a library that cannot be counted counts 0");
        return 0;
    }
}
