#pragma once

#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "clsRC4.h"
#include "win/Error.h"

#include <QString>
#include <functional>
#include <memory>

// The folders the library core asks of the deliverable that contains it. Both end with "/".
struct TConfigHostFolders
{
    // The deliverable's program folder, where the shipped lib.dat lies.
    std::function<QString()> GetProgramFolder;
    // The per-user data folder of a product, created when missing. Throws win::Error when it cannot be created.
    std::function<QString(const QString& name)> GetDataFolder;
};

// Loads, caches and saves the configuration: the shipped lib.dat of the program folder, the user's lib.dat and
// list.dat of the data folder, and the first-run libraries of a missing list or one without a library. Errors are
// win::Error.
//
// The launcher and the add-ins of the other Office applications change the files while this service lives, so
// the cached record follows them: getConfigVO (and so curLib, libIndex, getCaption, checkLibValid) first checks
// whether either file changed since it was read (size, time and file identity, no read) and reads it again
// when it did. Changes the caller made to the cached record and has not saved yet are kept (see saveConfigVO).
//
// A lib.dat or list.dat that does not decode as a whole (empty, cut short, bytes changed, another key) is an error
// naming the file (kErrDamagedFile); it is never replaced by first-run libraries, and a save that replaces it
// first keeps it aside as "<name>.damaged" (or "<name>.damaged-2", ...). Both files are written owner-only.
class TConfigBO
{
public:
    // A configuration file that does not decode as a whole.
    static constexpr qint32 kErrDamagedFile = win::kErrDamagedFile;
    // A save whose change cannot be applied to what another program saved meanwhile.
    static constexpr qint32 kErrChangedElsewhere = win::kErrChangedElsewhere;
    // A save whose values would not read back from the files as they are (configtext::checkReadsBack).
    static constexpr qint32 kErrUnstorableValue = win::kErrUnstorableValue;

    // Missing folder functions take the defaults below.
    explicit TConfigBO(TConfigHostFolders folders = {});
    ~TConfigBO();
    TConfigBO(const TConfigBO&) = delete;
    TConfigBO& operator=(const TConfigBO&) = delete;

    // The current library; an empty record (not in the list) when the list is empty. A libIndex of 0 or past
    // the end becomes 1 in memory.
    std::shared_ptr<TConfigLibVO> curLib();
    // The current library number; past the end becomes 1 in memory, a stored 0 stays 0.
    qint16 libIndex();
    // Makes library number `index` (from 1) current, in memory only; a number outside the list changes nothing.
    void setCurLib(qint16 index);

    // From now on the current library is this process's own (an Office connection shows one library and changes
    // it only where its lock was passed): setCurLib sets it, what another program saves never does. A save of
    // another program still changes the list and every record, the current one too, and the current library
    // follows its record (the same record, else the same name at the same place, else the same place). When
    // that library was removed there, nothing is current (curLib an empty record, libIndex 0, checkLibValid
    // False) until setCurLib. The process's own choice is never written: its saves keep the number the files
    // hold. Called before the first read, the first read's current library is the files'.
    void keepOwnCurrentLibrary() { m_ownCurrent = true; }
    // The title of every message box: the product name, or "Dossara" when it is empty.
    QString getCaption();
    // The current library names a library, a folder or a server. Never throws.
    bool checkLibValid();
    // The configuration in a lib.dat, its library list empty; null when the file does not exist. Throws
    // kErrDamagedFile when it does not decode as a whole.
    std::shared_ptr<TConfigVO> readConfigVO(const QString& filename);
    // The cached configuration, read first when needed, or again when the files changed (reloadIfChanged).
    // Throws when the shipped lib.dat is missing, a file is damaged or cannot be read (nothing is cached then,
    // and the next call tries again).
    std::shared_ptr<TConfigVO> getConfigVO();
    // Writes lib.dat and list.dat into the data folder of vo's product and caches vo. Texts that would not read
    // back to the same records are not written: kErrUnstorableValue, naming the field, and nothing changes.
    //
    // When another program saved either file since it was read, what vo changed since then is applied to what
    // the files hold now, and vo takes the result: the settings vo changed take vo's values, the others the
    // files'; libraries that vo changed, added or removed are changed, added or removed in the files' list, and
    // the other program's libraries stay; the current library stays the one vo (or else the files) selected.
    // When vo changed or removed a library that the other program changed or removed too, nothing is written,
    // vo and the cache stay as they are, and kErrChangedElsewhere is thrown: no edit is lost unseen.
    //
    // The look at the files, the merge and the renames hold an exclusive lock on the data folder's lock file
    // (".config.lock", owner-only), as the first-run additions do: saves of any number of processes apply one
    // after the other, each onto what the one before saved. Readers take no lock: each file is replaced whole.
    //
    // Both files are written out and synced beside their targets before either is renamed into place, list.dat
    // first: a failure before the renames leaves both files as they were and the cache unchanged. Between the
    // two renames (a crash there) the new list stands with the old lib.dat, whose libIndex still names the
    // library it named when libraries were only appended or changed, and past the end of a shorter list is
    // read as the first library (curLib).
    void saveConfigVO(const std::shared_ptr<TConfigVO>& vo);
    // Reads lib.dat and list.dat again when either changed since it was read, applying the change to the cached
    // record in place as saveConfigVO would (libraries keep their objects where they keep their names). Returns
    // whether it did. Never throws: a file that cannot be read or merged now is left for the next call or the
    // next save, and the cache stays as it is.
    bool reloadIfChanged();

    // The host functions in use.
    QString GetProgramFolder() const;
    QString GetDataFolder(const QString& name) const;

    // The program folder of the running executable; the local application data folder + "/" + name + "/".
    static QString DefaultProgramFolder();
    static QString DefaultDataFolder(const QString& name);

private:
    struct FileStamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // The files as getConfigVO reads them, without first-run libraries.
    struct DiskState
    {
        std::shared_ptr<TConfigVO> config;
        bool hasList = false; // list.dat held a list (it exists and is not empty)
        QString userLibPath;
        QString listPath;
        FileStamp libStamp;
        FileStamp listStamp;
    };
    static FileStamp stampOf(const QString& path);
    DiskState readDisk();
    // The list in list.dat into vo; false (vo untouched) when the file does not exist or is empty.
    bool readList(const QString& path, TConfigVO& vo);
    void keepDamagedAside(const QString& path, const QString& key, bool isList);
    void remember(const std::shared_ptr<TConfigVO>& config, const QString& userLibPath, const QString& listPath);
    void setIndexInMemory(qint16 value);
    // Own current library: finds it again in the cached list after a read or a save and gives the cached record
    // its number (0 when it is gone). With none chosen yet, the files' current library is taken.
    void seatOwnCurrent();

    void SaveLibList(const TConfigVO& vo);
    void ReadLibList(TConfigVO& vo);
    void AddPublicLib();
    void AddSecretLib();
    void AddFtpLib();

    QString listKey(const TConfigVO& vo) const;
    QByteArray readWhole(const QString& path) const;
    // The file's bytes deciphered with the key, as text.
    QString readText(const QString& path, const QString& key) const;
    QString baseFolder() const;
    QString localLibFolder(const QString& name) const;

    TConfigHostFolders m_folders;
    std::shared_ptr<TConfigVO> m_config;
    // What the files held when last read or written: what the caller changed since is the cache's difference.
    std::shared_ptr<TConfigVO> m_base;
    QString m_userLibPath;
    QString m_listPath;
    FileStamp m_libStamp;
    FileStamp m_listStamp;
    std::unique_ptr<clsRC4> m_rc4;
    bool m_ownCurrent = false;
    // Own current library: its record in the cached list; null when none (m_currentGone: removed elsewhere).
    std::shared_ptr<TConfigLibVO> m_current;
    bool m_currentGone = false;
};
