#pragma once

#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "clsRC4.h"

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
// list.dat of the data folder, and the first-run libraries of an empty list. Errors are win::Error.
class TConfigBO
{
public:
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
    // The title of every message box: the product name, or "Dossara" when it is empty.
    QString getCaption();
    // The current library names a library, a folder or a server. Never throws.
    bool checkLibValid();
    // The configuration in a lib.dat, its library list empty; null when the file does not exist.
    std::shared_ptr<TConfigVO> readConfigVO(const QString& filename);
    // The cached configuration, read first when needed. Throws when the shipped lib.dat is missing (nothing is
    // cached then, and the next call tries again) or a file cannot be read.
    std::shared_ptr<TConfigVO> getConfigVO();
    // Writes lib.dat and list.dat into the data folder of vo's product and caches vo. Each file is replaced
    // whole; when a write fails, neither file changes and the cache stays as it was.
    void saveConfigVO(const std::shared_ptr<TConfigVO>& vo);

    // The host functions in use.
    QString GetProgramFolder() const;
    QString GetDataFolder(const QString& name) const;

    // The program folder of the running executable; the local application data folder + "/" + name + "/".
    static QString DefaultProgramFolder();
    static QString DefaultDataFolder(const QString& name);

private:
    void SaveLibList(const TConfigVO& vo);
    void ReadLibList(TConfigVO& vo);
    void AddPublicLib();
    void AddSecretLib();
    void AddFtpLib();

    QString listKey(const TConfigVO& vo) const;
    QByteArray readWhole(const QString& path) const;
    QString baseFolder() const;
    QString localLibFolder(const QString& name) const;

    TConfigHostFolders m_folders;
    std::shared_ptr<TConfigVO> m_config;
    std::unique_ptr<clsRC4> m_rc4;
};
