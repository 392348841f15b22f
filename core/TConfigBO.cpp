#include "TConfigBO.h"

#include "ConfigText.h"
#include "Logging.h"
#include "Settings.h"
#include "modFile.h"
#include "modRegistry.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/FileLock.h"
#include "win/SafeFile.h"
#include "win/SpecialFolders.h"
#include "win/Swallowed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <optional>

#include <sys/stat.h>

namespace {

const QString kLibDat = QStringLiteral("lib.dat");
const QString kListDat = QStringLiteral("list.dat");
// Held by every writer of lib.dat and list.dat from its look at the files until its files are in place.
const QString kLockFile = QStringLiteral(".config.lock");
// lib.dat and list.dat hold passwords.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void throwAccess(const QString& path, const QString& reason)
{
    throw win::pathFileAccessError(path, reason);
}

// Creates one folder level when it is missing; owner-only when asked.
void ensureFolder(const QString& path, bool ownerOnly = false)
{
    if (modFile::LocalFolderExists(path))
        return;
    const bool made = ownerOnly ? QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner)
                                : QDir().mkdir(path);
    if (!made && !modFile::LocalFolderExists(path))
        throwAccess(path, QStringLiteral("the folder cannot be created"));
}

bool sameLib(const TConfigLibVO& a, const TConfigLibVO& b)
{
    return a.toXml() == b.toXml();
}

bool sameList(const TConfigLibList& a, const TConfigLibList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameLib(*a[i], *b[i]))
            return false;
    return true;
}

// The position of an equal library, preferring `near`; -1 when there is none.
qsizetype findLib(const TConfigLibList& list, const TConfigLibVO& lib, qsizetype near = -1)
{
    if (near >= 0 && near < list.size() && sameLib(*list[near], lib))
        return near;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (sameLib(*list[i], lib))
            return i;
    return -1;
}

QString changedTooText(const TConfigLibVO& lib)
{
    return QStringLiteral("the library \"%1\" was changed or removed there too").arg(lib.name());
}

// Applies what ours changed relative to base to theirs' list. Libraries of ours are taken as they are (the same
// objects), those of theirs as copies. False with the reason when a change of ours meets one of theirs.
bool mergeLists(const TConfigLibList& base, const TConfigLibList& ours, const TConfigLibList& theirs,
                TConfigLibList& out, QString* conflict)
{
    auto copies = [](const TConfigLibList& list) {
        TConfigLibList copy;
        for (const auto& lib : list)
            copy.append(lib->clone());
        return copy;
    };
    if (sameList(ours, base)) {
        out = copies(theirs);
        return true;
    }
    if (sameList(theirs, base) || sameList(theirs, ours)) {
        out = ours;
        return true;
    }

    TConfigLibList result = copies(theirs);
    if (ours.size() >= base.size()) {
        // Libraries changed in place, then libraries added at the end.
        for (qsizetype i = 0; i < base.size(); ++i) {
            if (sameLib(*ours[i], *base[i]))
                continue;
            const qsizetype at = findLib(result, *base[i], i);
            if (at >= 0) {
                result[at] = ours[i];
            } else if (const qsizetype same = findLib(result, *ours[i]); same >= 0) {
                result[same] = ours[i]; // the same change on both sides
            } else {
                *conflict = changedTooText(*base[i]);
                return false;
            }
        }
        for (qsizetype i = base.size(); i < ours.size(); ++i) {
            if (const qsizetype same = findLib(result, *ours[i]); same >= 0)
                result[same] = ours[i];
            else
                result.append(ours[i]);
        }
    } else {
        // Libraries removed, the others unchanged and in their order.
        QList<qsizetype> removed;
        qsizetype j = 0;
        for (const auto& lib : ours) {
            while (j < base.size() && !sameLib(*base[j], *lib))
                removed.append(j++);
            if (j == base.size()) {
                *conflict = QStringLiteral("libraries were both changed and removed");
                return false;
            }
            ++j;
        }
        while (j < base.size())
            removed.append(j++);
        for (qsizetype i : removed) {
            const qsizetype at = findLib(result, *base[i], i);
            if (at >= 0) {
                result.removeAt(at);
                continue;
            }
            // Gone there as well, unless the other program changed it: then its change would be lost.
            for (const auto& lib : result) {
                if (lib->name() == base[i]->name()) {
                    *conflict = changedTooText(*base[i]);
                    return false;
                }
            }
        }
        // The kept libraries of ours are the objects the caller holds.
        for (const auto& lib : ours)
            if (const qsizetype at = findLib(result, *lib); at >= 0)
                result[at] = lib;
    }
    out = result;
    return true;
}

// The three-way merge of saveConfigVO into out (settings and list); out's libraries are those of ours where ours
// kept or changed them. False with the reason, out untouched, when it cannot be done.
// oursChooses: false when ours' current library is the process's own and never written (the files' stays).
bool mergeConfig(const TConfigVO& base, const TConfigVO& ours, const TConfigVO& theirs, TConfigVO& out,
                 QString* conflict, bool oursChooses = true)
{
    TConfigLibList list;
    if (!mergeLists(base.libList(), ours.libList(), theirs.libList(), list, conflict))
        return false;

    TConfigVO merged;
#define DOSSARA_MERGE_SETTING(get, set) merged.set(ours.get() != base.get() ? ours.get() : theirs.get())
    DOSSARA_MERGE_SETTING(productName, setProductName);
    DOSSARA_MERGE_SETTING(ribbonName, setRibbonName);
    DOSSARA_MERGE_SETTING(isWordLib, setIsWordLib);
    DOSSARA_MERGE_SETTING(isExcelLib, setIsExcelLib);
    DOSSARA_MERGE_SETTING(isPowerPointLib, setIsPowerPointLib);
    DOSSARA_MERGE_SETTING(isFtp, setIsFtp);
    DOSSARA_MERGE_SETTING(isCrypt, setIsCrypt);
    DOSSARA_MERGE_SETTING(cryptPassword, setCryptPassword);
    DOSSARA_MERGE_SETTING(isRemindPassword, setIsRemindPassword);
#undef DOSSARA_MERGE_SETTING

    // The current library is the library that was chosen, wherever the merge put it.
    const TConfigVO& chooser = oursChooses && ours.libIndex() != base.libIndex() ? ours
                               : theirs.libIndex() != base.libIndex()              ? theirs
                                                                                   : base;
    qint16 index = chooser.libIndex();
    if (index >= 1 && index <= chooser.libList().size()) {
        const auto& chosen = chooser.libList()[index - 1];
        qsizetype at = list.indexOf(chosen);
        if (at < 0)
            at = findLib(list, *chosen, index - 1);
        for (qsizetype i = 0; at < 0 && i < list.size(); ++i)
            if (list[i]->name() == chosen->name())
                at = i;
        if (at >= 0)
            index = static_cast<qint16>(at + 1);
    }
    merged.setLibIndex(index);

    out.assignSettings(merged);
    out.setLibList(list);
    return true;
}

// Puts result into target in place. A library of result that is not one of target's own takes the object that
// target held at its position under the same name, so that holders of the current library see the change.
void adopt(TConfigVO& target, const TConfigVO& result)
{
    const TConfigLibList old = target.libList();
    TConfigLibList list = result.libList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (old.contains(list[i]) || i >= old.size() || list.contains(old[i]) || old[i]->name() != list[i]->name())
            continue;
        old[i]->assign(*list[i]);
        list[i] = old[i];
    }
    target.assignSettings(result);
    target.setLibList(list);
}

} // namespace

TConfigBO::TConfigBO(TConfigHostFolders folders) : m_folders(std::move(folders)), m_rc4(std::make_unique<clsRC4>())
{
    if (!m_folders.GetProgramFolder)
        m_folders.GetProgramFolder = &TConfigBO::DefaultProgramFolder;
    if (!m_folders.GetDataFolder)
        m_folders.GetDataFolder = &TConfigBO::DefaultDataFolder;
}

TConfigBO::~TConfigBO() = default;

QString TConfigBO::DefaultProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString TConfigBO::DefaultDataFolder(const QString& name)
{
    const QString base = win::SHGetSpecialFolderPath(win::CSIDL_LOCAL_APPDATA);
    if (base.isEmpty())
        throwAccess(name, QStringLiteral("there is no local application data folder"));
    // The desktop's data folder may not exist yet on a fresh account; the product's own folder is one level.
    if (!modFile::LocalFolderExists(base) && !QDir().mkpath(base))
        throwAccess(base, QStringLiteral("the folder cannot be created"));
    const QString path = base + QLatin1Char('/') + name;
    // It holds lib.dat and list.dat with their passwords.
    ensureFolder(path, true);
    return path + QLatin1Char('/');
}

QString TConfigBO::GetProgramFolder() const
{
    return m_folders.GetProgramFolder();
}

QString TConfigBO::GetDataFolder(const QString& name) const
{
    return m_folders.GetDataFolder(name);
}

QString TConfigBO::listKey(const TConfigVO& vo) const
{
    return settings().configKeyText + vo.productName();
}

QByteArray TConfigBO::readWhole(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwAccess(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwAccess(path, file.errorString());
    return bytes;
}

QString TConfigBO::readText(const QString& path, const QString& key) const
{
    QByteArray bytes = readWhole(path);
    m_rc4->DecryptByte(bytes, key);
    return win::fromAnsi(bytes);
}

TConfigBO::FileStamp TConfigBO::stampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

void TConfigBO::setIndexInMemory(qint16 value)
{
    // The files still hold the old number: what another program saves there is not overridden by this.
    if (m_base && m_base->libIndex() == m_config->libIndex())
        m_base->setLibIndex(value);
    m_config->setLibIndex(value);
}

void TConfigBO::seatOwnCurrent()
{
    if (!m_ownCurrent || !m_config)
        return;
    const TConfigLibList& list = m_config->libList();
    if (!m_current && !m_currentGone) {
        if (list.isEmpty())
            return;
        qint16 index = m_config->libIndex();
        if (index < 1 || index > list.size())
            index = 1;
        m_current = list[index - 1];
    }
    qsizetype at = m_current ? list.indexOf(m_current) : -1;
    for (qsizetype i = 0; m_current && at < 0 && i < list.size(); ++i)
        if (list[i]->name() == m_current->name() && list[i]->samePlace(*m_current))
            at = i;
    for (qsizetype i = 0; m_current && at < 0 && i < list.size(); ++i)
        if (list[i]->samePlace(*m_current))
            at = i;
    if (at < 0) {
        if (m_current)
            qCInfo(lcConfig) << "the current library was removed by another program; none is current";
        m_current.reset();
        m_currentGone = true;
        m_config->setLibIndex(0);
        return;
    }
    m_current = list[at];
    m_config->setLibIndex(static_cast<qint16>(at + 1));
}

void TConfigBO::setCurLib(qint16 index)
{
    const auto config = getConfigVO();
    if (index < 1 || index > config->libList().size())
        return;
    if (m_ownCurrent) {
        m_current = config->libList()[index - 1];
        m_currentGone = false;
    }
    config->setLibIndex(index);
}

std::shared_ptr<TConfigLibVO> TConfigBO::curLib()
{
    const auto config = getConfigVO();
    if (m_ownCurrent) {
        seatOwnCurrent(); // the caller may have changed the cached list
        return m_current ? m_current : std::make_shared<TConfigLibVO>();
    }
    const TConfigLibList& list = config->libList();
    if (list.isEmpty())
        return std::make_shared<TConfigLibVO>();
    // A number below 1 (0 is the number stored before any library was chosen) names the first library too.
    if (config->libIndex() > list.size() || config->libIndex() < 1)
        setIndexInMemory(1);
    return list[config->libIndex() - 1];
}

qint16 TConfigBO::libIndex()
{
    const auto config = getConfigVO();
    if (m_ownCurrent) {
        seatOwnCurrent();
        return config->libIndex();
    }
    if (config->libIndex() > config->libList().size())
        setIndexInMemory(1);
    return config->libIndex();
}

QString TConfigBO::getCaption()
{
    const QString name = getConfigVO()->productName();
    return name.isEmpty() ? QStringLiteral("Dossara") : name;
}

bool TConfigBO::checkLibValid()
{
    try {
        const auto lib = curLib();
        return !lib->name().isEmpty() || !lib->rootFolder().isEmpty() || !lib->ftpServer().isEmpty();
    } catch (...) {
        win::logSwallowed(lcConfig(), "TConfigBO::checkLibValid", "a current library that cannot be read is not valid");
        return false;
    }
}

std::shared_ptr<TConfigVO> TConfigBO::readConfigVO(const QString& filename)
{
    if (!modFile::LocalFileExists(filename))
        return nullptr;
    const QString text = readText(filename, settings().configKeyText);
    if (!TConfigVO::isWholeConfigText(text))
        throw win::Error(kErrDamagedFile,
                         QStringLiteral("The program configuration %1 is damaged and cannot be read. It was left "
                                        "as it is; restore it from a copy, or remove it to go on with the "
                                        "configuration the program was installed with.")
                             .arg(QDir::toNativeSeparators(filename)));
    auto vo = std::make_shared<TConfigVO>();
    vo->parseXml(text);
    return vo;
}

bool TConfigBO::readList(const QString& path, TConfigVO& vo)
{
    if (!modFile::LocalFileExists(path))
        return false;
    // An empty file is damaged as any other that is not a whole list: only a missing one gets first-run libraries.
    const QString text = readText(path, listKey(vo));
    if (!TConfigVO::isWholeLibListText(text))
        throw win::Error(kErrDamagedFile,
                         QStringLiteral("The library list %1 is damaged and cannot be read. It was left as it "
                                        "is; restore it from a copy, or remove it to start again with the "
                                        "first libraries.")
                             .arg(QDir::toNativeSeparators(path)));
    if (text == TConfigVO().toLibXml())
        return false;
    vo.parseLibXml(text);
    return true;
}

TConfigBO::DiskState TConfigBO::readDisk()
{
    DiskState disk;
    const QString shippedPath = GetProgramFolder() + kLibDat;
    auto shipped = readConfigVO(shippedPath);
    if (!shipped)
        throw win::Error(win::kErrFileNotFound,
                         QStringLiteral("The program configuration %1 is missing; the program cannot start "
                                        "without it.")
                             .arg(QDir::toNativeSeparators(shippedPath)));
    // The shipped record only names the data folder; the user's record, once saved, replaces it whole. Each
    // file is stamped before it is read: a change made while it is read is seen on the next check.
    disk.userLibPath = GetDataFolder(shipped->productName()) + kLibDat;
    disk.libStamp = stampOf(disk.userLibPath);
    auto user = readConfigVO(disk.userLibPath);
    disk.config = user ? user : shipped;
    disk.listPath = GetDataFolder(disk.config->productName()) + kListDat;
    disk.listStamp = stampOf(disk.listPath);
    disk.hasList = readList(disk.listPath, *disk.config);
    return disk;
}

void TConfigBO::remember(const std::shared_ptr<TConfigVO>& config, const QString& userLibPath,
                         const QString& listPath)
{
    m_base = config->clone();
    m_userLibPath = userLibPath;
    m_listPath = listPath;
    m_libStamp = stampOf(userLibPath);
    m_listStamp = stampOf(listPath);
}

std::shared_ptr<TConfigVO> TConfigBO::getConfigVO()
{
    if (m_config) {
        reloadIfChanged();
        return m_config;
    }
    try {
        DiskState disk = readDisk();
        m_config = disk.config;
        m_base = m_config->clone();
        m_userLibPath = disk.userLibPath;
        m_listPath = disk.listPath;
        m_libStamp = disk.libStamp;
        m_listStamp = disk.listStamp;
        if (!disk.hasList) {
            // ReadLibList reads the list again under the lock: a list that another program's first run or save
            // put there meanwhile is taken, not replaced.
            win::FileLock lock(GetDataFolder(m_config->productName()) + kLockFile);
            ReadLibList(*m_config);
            // The first-run libraries are what list.dat holds now.
            m_base = m_config->clone();
            m_listStamp = stampOf(m_listPath);
        }
    } catch (...) {
        m_config.reset();
        m_base.reset();
        throw;
    }
    seatOwnCurrent();
    return m_config;
}

bool TConfigBO::reloadIfChanged()
{
    if (!m_config || !m_base)
        return false;
    if (stampOf(m_userLibPath) == m_libStamp && stampOf(m_listPath) == m_listStamp)
        return false;
    try {
        DiskState disk = readDisk();
        if (!disk.hasList)
            disk.config->setLibList(m_base->clone()->libList()); // a list that vanished is not a change to apply
        TConfigVO merged;
        QString conflict;
        if (!mergeConfig(*m_base, *m_config, *disk.config, merged, &conflict, !m_ownCurrent)) {
            qCWarning(lcConfig) << "configuration changed by another program not applied:" << conflict;
            return false;
        }
        adopt(*m_config, merged);
        m_base = disk.config;
        m_userLibPath = disk.userLibPath;
        m_listPath = disk.listPath;
        m_libStamp = disk.libStamp;
        m_listStamp = disk.listStamp;
        seatOwnCurrent();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcConfig) << "configuration changed by another program not read:" << e.what();
        return false;
    }
}

void TConfigBO::keepDamagedAside(const QString& path, const QString& key, bool isList)
{
    if (!modFile::LocalFileExists(path))
        return;
    const QString text = readText(path, key);
    if (isList ? TConfigVO::isWholeLibListText(text) : TConfigVO::isWholeConfigText(text))
        return;
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-") + QString::number(n);
    if (!QFile::rename(path, aside))
        throwAccess(path, QStringLiteral("the damaged file cannot be kept aside as %1").arg(aside));
    qCWarning(lcConfig) << "damaged configuration file kept aside as" << aside;
}

void TConfigBO::saveConfigVO(const std::shared_ptr<TConfigVO>& vo)
{
    if (!vo)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("There is no configuration to save."));
    const QString folder = GetDataFolder(vo->productName());
    const QString libPath = folder + kLibDat;
    const QString listPath = folder + kListDat;
    // From the look at the files to the renames no other program saves: each save applies to the one before.
    win::FileLock lock(folder + kLockFile);

    // What another program saved since the files were read is not overwritten: vo's own changes go onto it.
    auto toWrite = vo;
    std::optional<DiskState> disk;
    if (m_base && listPath == m_listPath &&
        (stampOf(m_userLibPath) != m_libStamp || stampOf(m_listPath) != m_listStamp)) {
        try {
            disk = readDisk();
        } catch (const win::Error& e) {
            if (e.number() != kErrDamagedFile)
                throw;
        }
        if (disk && !disk->hasList)
            disk->config->setLibList(m_base->clone()->libList());
    }
    // An own current library is not written: the merge keeps the number the files hold, also when no other
    // program saved meanwhile.
    const TConfigVO* theirs = disk                                              ? disk->config.get()
                              : m_ownCurrent && m_base && listPath == m_listPath ? m_base.get()
                                                                                 : nullptr;
    if (theirs) {
        auto merged = std::make_shared<TConfigVO>();
        QString conflict;
        if (!mergeConfig(*m_base, *vo, *theirs, *merged, &conflict, !m_ownCurrent))
            throw win::Error(kErrChangedElsewhere,
                             QStringLiteral("The configuration in %1 was changed by another program since it "
                                            "was read, and this change cannot be applied to it: %2. Nothing "
                                            "was saved; read the configuration again and repeat the change.")
                                 .arg(QDir::toNativeSeparators(folder), conflict));
        toWrite = merged;
    }

    configtext::checkReadsBack(*toWrite);
    QByteArray config = win::toAnsi(toWrite->toXml());
    m_rc4->EncryptByte(config, settings().configKeyText);
    QByteArray list = win::toAnsi(toWrite->toLibXml());
    m_rc4->EncryptByte(list, listKey(*toWrite));

    keepDamagedAside(libPath, settings().configKeyText, false);
    keepDamagedAside(listPath, listKey(*toWrite), true);

    // Both files are written out and synced beside their targets before either is renamed into place: a write
    // that fails leaves both as they were. list.dat goes first (see the header for the state in between).
    win::SafeFile configFile(libPath);
    if (!configFile.open() || !configFile.setPermissions(kOwnerOnly) || !configFile.write(config) ||
        !configFile.finish())
        throwAccess(libPath, configFile.errorString());
    win::SafeFile listFile(listPath);
    if (!listFile.open() || !listFile.setPermissions(kOwnerOnly) || !listFile.write(list) || !listFile.finish())
        throwAccess(listPath, listFile.errorString());
    if (!listFile.commit())
        throwAccess(listPath, listFile.errorString());
    if (!configFile.commit())
        throwAccess(libPath, configFile.errorString());

    if (toWrite != vo)
        adopt(*vo, *toWrite);
    m_config = vo;
    remember(vo, m_userLibPath.isEmpty() ? libPath : m_userLibPath, listPath);
    seatOwnCurrent();
}

void TConfigBO::SaveLibList(const TConfigVO& vo)
{
    const QString path = GetDataFolder(vo.productName()) + kListDat;
    QByteArray list = win::toAnsi(vo.toLibXml());
    m_rc4->EncryptByte(list, listKey(vo));
    win::SafeFile file(path);
    if (!file.open() || !file.setPermissions(kOwnerOnly) || !file.write(list) || !file.commit())
        throwAccess(path, file.errorString());
}

void TConfigBO::ReadLibList(TConfigVO& vo)
{
    const QString path = GetDataFolder(vo.productName()) + kListDat;
    // First-run libraries only for a list that does not exist or holds no library: a damaged one is an error.
    if (readList(path, vo))
        return;
    vo.libList().clear();
    AddPublicLib();
    if (vo.isCrypt())
        AddSecretLib();
    if (vo.isFtp())
        AddFtpLib();
}

QString TConfigBO::baseFolder() const
{
    const QString documents = modRegistry::GetDocumentsFolder();
    return documents.isEmpty() ? GetDataFolder(m_config->productName()) : documents;
}

QString TConfigBO::localLibFolder(const QString& name) const
{
    const QString base = baseFolder();
    // The desktop's documents folder may not exist yet on a fresh account.
    if (!modFile::LocalFolderExists(base) && !QDir().mkpath(base))
        throwAccess(base, QStringLiteral("the folder cannot be created"));
    const QString path = base + name;
    ensureFolder(path);
    return path;
}

void TConfigBO::AddPublicLib()
{
    auto lib = std::make_shared<TConfigLibVO>();
    lib->setName(QStringLiteral("PublicLib"));
    lib->setIsFtp(false);
    lib->setIsEncrypted(false);
    lib->setRootFolder(localLibFolder(QStringLiteral("publiclib")));
    m_config->libList().append(lib);
    SaveLibList(*m_config);
}

void TConfigBO::AddSecretLib()
{
    auto lib = std::make_shared<TConfigLibVO>();
    lib->setName(QStringLiteral("SecretLib"));
    lib->setIsFtp(false);
    lib->setIsEncrypted(true);
    lib->setOpenPassword(settings().defaultLockPassword);
    lib->setRootFolder(localLibFolder(QStringLiteral("secretlib")));
    m_config->libList().append(lib);
    SaveLibList(*m_config);
}

void TConfigBO::AddFtpLib()
{
    auto lib = std::make_shared<TConfigLibVO>();
    lib->setName(QStringLiteral("FtpLib"));
    lib->setIsFtp(true);
    lib->setFtpServer(settings().defaultFtpServer);
    lib->setFtpUser(settings().defaultFtpUser);
    lib->setFtpPassword(settings().defaultFtpPassword);
    lib->setIsEncrypted(false);
    lib->setIsReadOnly(false);
    lib->setRootFolder(QString());
    m_config->libList().append(lib);
    SaveLibList(*m_config);
}
