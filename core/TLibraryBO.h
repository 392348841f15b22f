#pragma once

#include "LibraryNodes.h"
#include "TLibraryStorage.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

class TConfigBO;
class TConfigLibVO;
class TConfigVO;

// The one way to the documents of a library: every call names the library record it works on and goes to the
// local storage or to the FTP storage, chosen by that record's isFtp flag. The caller holds the record it
// filled its tree from, so that a change of the configuration's current library elsewhere never moves its
// commands to another library. The rules of tree keys and node images are in LibraryNodes.h.
class TLibraryBO
{
public:
    static constexpr int kImageRoot = librarynodes::kImageRoot;
    static constexpr int kImageFolder = librarynodes::kImageFolder;
    static constexpr int kImageWorkbook = librarynodes::kImageWorkbook;
    static constexpr int kImageWord = librarynodes::kImageWord;
    static constexpr int kImagePresentation = librarynodes::kImagePresentation;
    static constexpr int kFirstBitmap = librarynodes::kFirstBitmap;

    // `changeFilePassword` is the host's per-file step of the lock-password walk.
    TLibraryBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword);
    ~TLibraryBO();
    TLibraryBO(const TLibraryBO&) = delete;
    TLibraryBO& operator=(const TLibraryBO&) = delete;

    // The node LoadTree expands and selects at its end; "\" at first, kept across reloads.
    QString SelectedKey = QStringLiteral("\\");

    void checkRootExist(const TConfigLibVO& lib);
    // True when the storage did it (TLibraryStorage); false on every failure, never an error.
    bool AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name);
    bool ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName, const QString& NewName);
    bool DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                      TFolderKept* kept = nullptr);
    bool ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName, const QString& NewName);
    bool DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name);
    // Unlike the operations above, raises when the storage cannot tell: callers about to save must not guess.
    bool FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name);
    // Clears and refills the whole tree with lib's root (titled with its name) and everything below, then
    // expands and selects SelectedKey. Ends quietly on any error (a SelectedKey that names no node too); the
    // nodes added so far stay.
    void LoadTree(const TConfigLibVO& lib, TLibraryTreeSink& tree);
    // Adds the subfolders and documents below the existing folder node `key` (its old children removed first by
    // the caller).
    void LoadTreeNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& key);
    // The lock-password walk over every document of lib. Errors of a local walk reach the caller.
    void ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword, const QString& newpassword,
                            TLibraryWalkObserver& walk);
    // 0 when the library cannot be counted; raises when an FTP server never finished a listing (kErrFtpListing).
    qint32 getLibSize(const TConfigLibVO& lib);

    static int DocumentImage(QStringView name, qsizetype dot) { return librarynodes::DocumentImage(name, dot); }
    static bool IsShown(int image, const TConfigVO& config) { return librarynodes::IsShown(image, config); }

    // Puts another FTP storage in place of the built-in one (tests).
    void setFtpStorage(std::unique_ptr<TLibraryStorage> storage);

private:
    TLibraryStorage* storage(const TConfigLibVO& lib); // null when that storage is missing
    // Runs a folder or document operation on lib's storage: false when there is none or it raised.
    bool quietly(const TConfigLibVO& lib, const char* where,
                 const std::function<bool(TLibraryStorage&)>& operation);

    TConfigBO& m_config;
    std::unique_ptr<TLibraryStorage> m_local;
    std::unique_ptr<TLibraryStorage> m_ftp;
};
