#pragma once

#include "IDocumentHost.h"
#include "IFtpTransfer.h"
#include "TMemoryVO.h"
#include "win/Error.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

class TConfigBO;
class TCryptBO;

// The registry of the library documents the host has open through the add-in, found by library path and by
// working-copy path. Documents of FTP and encrypted libraries get a working copy in the private temporary folder
// (created exclusively, mode 0600), filled before the host opens it and written back after each save; documents
// of plain local libraries are opened and saved in place.
//
// Records are found by library and tree key together, so that switching libraries never reuses another
// library's record. The forms without a library take the configuration's current one. Lookups ignore letter
// case.
// Errors are win::Error.
class TMemoryBO
{
public:
    // Why newMemoryVO gave none.
    enum class Refusal
    {
        None,
        OtherLibrary,   // the trailer holds another lock password or is not a library document's
        FtpUnreachable, // the FTP server could not be reached or refused the account
        NotDownloaded,  // connected, but the document did not arrive
        // a document of a library recorded as plain is in the encrypted form under a lock password the library
        // does not have: it is never handed over as a plain document
        LockedAway,
    };

    // A working copy whose edits never reached its library, kept in the recovery folder.
    struct KeptCopy
    {
        QString realname; // the document's tree key
        QString library;  // the name of its library
        QString path;     // where it is kept
    };

    // The registry's own errors; file-system, cipher and transfer errors of the roads keep their numbers.
    static constexpr qint32 kErrDuplicateKey = win::kErrDuplicateKey;
    static constexpr qint32 kErrWriteBack = win::kErrWriteBack;

    // config and crypt are the add-in's single instances and must outlive the registry. Without a factory the
    // core's CFtp carries the transfers.
    TMemoryBO(TConfigBO& config, TCryptBO& crypt, FtpTransferFactory ftp = {});
    TMemoryBO(const TMemoryBO&) = delete;
    TMemoryBO& operator=(const TMemoryBO&) = delete;

    // path is a registered working-copy path.
    bool isLibFile(const QString& path);
    // path is registered and its document comes from an FTP or encrypted library. Never throws.
    bool isVirtualFile(const QString& path);
    // False while no library document is open through this service.
    bool hasRecords() const { return !m_byVirtualName.isEmpty(); }
    // Registers a document that is about to be saved into the current library for the first time; nothing is
    // written. The caller has the host save it to virtualname with getVirtualPassword(""), then saveMemoryVO.
    std::shared_ptr<TMemoryVO> addMemoryVO(const QString& realname);
    std::shared_ptr<TMemoryVO> addMemoryVO(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname);
    // Registers an existing document of the current library and fills its working copy. A document in the
    // encrypted form opens under the library's lock password or under either password of a lock change pending
    // over the library, and always through a working copy, also in a library recorded as plain. None, with
    // nothing registered and no file left behind, when the document belongs to another lock password or could
    // not be fetched from the FTP server; why (when given) says which.
    std::shared_ptr<TMemoryVO> newMemoryVO(const QString& realname, Refusal* why = nullptr);
    std::shared_ptr<TMemoryVO> newMemoryVO(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname,
                                           Refusal* why = nullptr);
    // A registered record whose working copy the host does not have open, brought up to date before it is opened
    // again: the same record while its library's document is still what the copy was filled from (or last
    // written back as); otherwise the document is fetched anew into a new record. A copy that holds edits which
    // never reached the library is not overwritten: it is kept in the recovery folder first (keptAs receives
    // where). None, with nothing changed, when the FTP server cannot be asked (why: FtpUnreachable); none also
    // when fetching anew gave none (why says why).
    std::shared_ptr<TMemoryVO> currentMemoryVO(const std::shared_ptr<TMemoryVO>& vo, Refusal* why = nullptr,
                                               QString* keptAs = nullptr);
    // Withdraws a record whose document never reached its library (a failed first save): it is unregistered
    // both ways and its working copy in the temporary folder removed. A plain local record's file is the
    // library's own and stays.
    void removeMemoryVO(const TMemoryVO& vo);
    // Writes the working copy back into the record's library (encrypting and uploading it as needed); nothing
    // for a read-only record or a plain local one. An encrypted document is written under the library's lock as
    // it stands now (PLockChange::currentLock), whatever lock it was read under.
    //
    // When the library's document is no longer the one the copy was filled from or last written back as (a
    // change of its trailer alone, as a lock change makes, does not count), it is left as it is: the copy goes to
    // the recovery folder as a conflicting edit of that document, and its path is returned ("" when the library
    // received the copy).
    //
    // Throws when the library did not receive it; the record is then marked writeBackFailed until a later
    // write-back succeeds, in memory and beside the copy on disk (from the start of the write-back, so that a
    // process killed in it leaves the mark too).
    QString saveMemoryVO(TMemoryVO& vo);
    // Marks the record's working copy as holding edits that have not reached the library (writeBackFailed, and
    // beside the copy on disk), for the document handlers to call before the host writes an edit into the copy:
    // a process killed while the host writes, or before the write-back is done, leaves the copy to the next
    // connection's sweep. Nothing for a read-only record or a plain local one. Never throws.
    void markUnsent(TMemoryVO& vo);
    // What a person is told of an edit saveMemoryVO kept aside as conflicting.
    static QString conflictText(const TMemoryVO& vo, const QString& keptAs);
    // Add-in shutdown: closes the host's open documents that are registered working copies (host may be null),
    // then deletes the working copies of FTP and encrypted documents, except those whose last write-back
    // failed and those whose document is still open afterwards. Every error is ignored; the records stay
    // registered.
    void removeVirtualFiles(IDocumentHost* host);
    bool existVirtualName(const QString& virtualname);
    // Whether the library's document of this key is registered.
    bool existRealName(const QString& realname);
    bool existRealName(const TConfigLibVO& lib, const QString& realname);
    std::shared_ptr<TMemoryVO> getVOByVirtualName(const QString& virtualname);
    std::shared_ptr<TMemoryVO> getVOByRealName(const QString& realname);
    std::shared_ptr<TMemoryVO> getVOByRealName(const TConfigLibVO& lib, const QString& realname);
    // This process's working-copy folder in the private temporary folder, ending in "/". It holds a lock for as
    // long as the process lives, so that a later process can tell that the copies in it were left behind.
    QString strVirtualPath();
    // At connection: removes the working-copy folders that processes which no longer run left behind. A copy in
    // them marked as holding edits that may not have reached its library is compared with the library's
    // document; unless the library holds that very content, it is never deleted: it is moved into the recovery
    // folder first and listed in the result. A folder that cannot be cleared now stays whole for the
    // next connection. Never throws.
    QList<KeptCopy> removeOrphanedCopies();
    // The library file that a document open in a host of any process stands for when the host opened it as a
    // working copy of a local library (openFile: the name the host reports); "" otherwise. Never throws.
    static QString libraryFileHeldBy(const QString& openFile);
    // Where working copies whose edits never reached their library are kept: "recovery/" in the product's data
    // folder, owner-only; made when missing.
    QString recoveryFolder();

private:
    static void GrantAllRights(TCryptVO& vo);
    // A new working-copy path, its file made exclusively (empty, 0600). A presentation keeps its own file name;
    // when that name is taken, it goes into a new subfolder of its own.
    QString GetTempWorkFile(const QString& realname);
    // A new temporary-copy path, its file made exclusively (empty, 0600).
    QString GetTempCopyFile();
    // n random capital letters and ".tmp"; a count below 4 becomes 8.
    static QString RandomTempName(qint16 n);
    QString GetTempFolder();

    // A path of the temporary folder, made exclusively; the name drawn anew while taken.
    QString exclusiveFile(const std::function<QString()>& draw);
    // crypted: the document is kept in the encrypted form (a library recorded as plain may hold such a one).
    std::shared_ptr<TMemoryVO> fillRecord(const std::shared_ptr<TConfigLibVO>& lib, const QString& realname,
                                          bool crypted);
    std::shared_ptr<TCryptVO> newTrailer(const TConfigLibVO& lib);
    void registerRecord(const std::shared_ptr<TMemoryVO>& vo);
    // The write-back; the conflicting edit's path when the library's document changed meanwhile.
    QString writeBack(TMemoryVO& vo);
    // Whether the library's document is no longer the one the record last agreed with. A document that is not
    // there, or a record with nothing to compare, is not a change. ftp: connected, for an FTP record.
    bool libraryChanged(TMemoryVO& vo, IFtpTransfer* ftp);
    // The fingerprint of a library file's content as fetchedDigest holds it.
    QByteArray libraryDigest(const QString& file);
    std::unique_ptr<IFtpTransfer> makeFtp();
    void removeWorkingCopy(const QString& path);
    // Puts the working copy into the recovery folder under a name that says whose edits it holds (an encrypted
    // library's document in the library's encrypted form) and unregisters the record; the kept file's path, ""
    // when the copy was gone.
    QString keepAside(const TMemoryVO& vo);
    // The file a working copy becomes in the recovery folder (encrypted with trailer when one is given), named as
    // edits that never reached the library or, when conflicting, as an edit that conflicts with the library's
    // document; its path.
    QString keepFile(const QString& copy, const QString& realname, const QString& library, const TCryptVO* trailer,
                     bool conflicting = false);
    // The mark beside a working copy that its edits have not reached the library; "" outside this process's
    // folder.
    QString markOf(const QString& copy);
    void markPending(const TMemoryVO& vo);
    // Records beside the copy of a local library's document which library file it stands for.
    void noteHeld(const TMemoryVO& vo);
    void sweepFolder(const QString& folder, QList<KeptCopy>& kept);
    // Whether the library a mark names holds the marked copy's content now (deciphered, for an encrypted
    // document); false when that cannot be found out. Scratch files go into folder.
    bool libraryHolds(const QJsonObject& record, const QString& copy, const QString& folder);
    // The library's document of a record as it is now; unknown when it cannot be had.
    TLibraryStamp libraryStamp(const TMemoryVO& vo, IFtpTransfer* connected);

    static QString realKey(const TConfigLibVO& lib, const QString& realname);
    static QString libraryFile(const TConfigLibVO& lib, const QString& realname);

    TConfigBO& m_config;
    TCryptBO& m_crypt;
    FtpTransferFactory m_ftp;
    QHash<QString, std::shared_ptr<TMemoryVO>> m_byRealName;
    QHash<QString, std::shared_ptr<TMemoryVO>> m_byVirtualName;
};
