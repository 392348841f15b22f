#pragma once

#include "TLibraryStorage.h"
#include "win/ErrorNumbers.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CFtp;
class FtpLeftovers;
class FTPClass;
struct FTPFileClass;
class TConfigBO;
class TConfigLibVO;
class TConfigVO;

// A library kept on an FTP server: the library's ftpServer, account and rootFolder (put in front of
// every remote path; "" is the server's top folder). Every call makes and ends a connection of its own.
//
// Keys and names that would leave the library root (a "." or ".." part, a separator inside a name) are refused
// and nothing is asked of the server; listed names that cannot be tree keys (with "\" or "/") are passed over.
class TLibraryFtpBO : public TLibraryStorage
{
public:
    // Raised at the end of a lock-password walk when re-keyed copies could not be uploaded: the description names
    // each document (left as it was on the server) and any partial upload that could not be removed from the
    // server (recorded, and removed at the walk's next connection).
    static constexpr qint32 kErrCopiesKept = win::kErrCopiesKept;

    TLibraryFtpBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword);

    // Message 1534 when the server was reached but the root folder cannot be entered.
    void checkRootExist(const TConfigLibVO& lib) override;
    bool AddFolder(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    bool ModifyFolder(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                      const QString& NewName) override;
    // Only an empty folder goes (the server's rule); when one is kept, `kept` learns what in it the tree does not
    // show.
    bool DeleteFolder(const TConfigLibVO& lib, const QString& parent, const QString& name,
                      TFolderKept* kept = nullptr) override;
    bool ModifyFile(const TConfigLibVO& lib, const QString& parent, const QString& OldName,
                    const QString& NewName) override;
    bool DeleteFile(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    // Names are compared without regard to letter case: many servers keep only one of two such names.
    bool FileExists(const TConfigLibVO& lib, const QString& parent, const QString& name) override;
    // Each document is downloaded into a copy of its own in the walk's temporary folder, re-keyed there by the
    // per-file step and uploaded back in its place; the folder is emptied at the walk's start and end. Message
    // 1533 when the server cannot be reached; any other failure ends the walk quietly, except for copies whose
    // upload failed (kErrCopiesKept) and a folder listing the server never finished (kErrFtpListing).
    void ChangeLockPassword(const TConfigLibVO& lib, const QString& oldpassword, const QString& newpassword,
                            TLibraryWalkObserver& walk) override;
    // Raises kErrFtpListing when the server never finished a folder's listing.
    qint32 getLibSize(const TConfigLibVO& lib) override;
    // Message 1533 when the server cannot be reached, and with the reason when it never finished a listing.
    void LoadRootNode(const TConfigLibVO& lib, TLibraryTreeSink& tree, const QString& rootkey) override;

    // The walk's temporary folder: the product's data folder and "temp/", created (owner only) when missing.
    QString TempFolder();

private:
    struct Walk
    {
        QString rootFolder;
        QString oldPassword;
        QString newPassword;
        TLibraryWalkObserver& observer;
        QStringList notStored; // documents whose upload failed
        QStringList leftovers; // server paths
        FtpLeftovers& record;
        QString server;
        QString user;
    };

    // Whether the document's end, read alone, shows that the per-file step has nothing to do (a rerun after a
    // walk that was cut short): it is then neither fetched nor stored back.
    static bool carriesTheChange(FTPClass& client, const FTPFileClass& file, const Walk& walk);
    bool ConnectFtp(CFtp& client, const TConfigLibVO& lib);
    // One folder or document request on a connection of its own: false when the names are not valid (nothing is
    // asked), when the server cannot be reached or refuses; never raises.
    bool OnServer(const TConfigLibVO& lib, const char* where, bool valid, const std::function<bool(CFtp&)>& request);
    bool OpenFtp(FTPClass& client, const TConfigLibVO& lib);
    void LoadFolderNodes(std::vector<TLibraryNode>& nodes, FTPClass& client, const QString& key, const TConfigVO& config);
    void ChangeFolderPassword(FTPClass& client, const QString& key, Walk& walk);
    qint32 CountFolderFiles(FTPClass& client);
    // Adds to `kept` what below the current folder the tree does not show (paths from `below`); false once it is
    // full.
    bool CollectKept(FTPClass& client, const QString& below, const TConfigVO& config, TFolderKept& kept);
    void ShowMessage(int id);

    TConfigBO& m_config;
    ChangeFilePasswordFn m_changeFilePassword;
};
