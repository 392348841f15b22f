#include "TConfigBO.h"

#include "Settings.h"
#include "modFile.h"
#include "modRegistry.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"
#include "win/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kLibDat = QStringLiteral("lib.dat");
const QString kListDat = QStringLiteral("list.dat");

[[noreturn]] void throwAccess(const QString& path, const QString& reason)
{
    throw win::Error(win::kErrPathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(path, reason));
}

// Creates one folder level when it is missing.
void ensureFolder(const QString& path)
{
    if (modFile::LocalFolderExists(path))
        return;
    if (!QDir().mkdir(path) && !modFile::LocalFolderExists(path))
        throwAccess(path, QStringLiteral("the folder cannot be created"));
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
    ensureFolder(path);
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
    if (bytes.isEmpty())
        throw win::Error(win::kErrSubscriptOutOfRange,
                         QStringLiteral("The configuration file %1 is empty and cannot be read.").arg(path));
    return bytes;
}

std::shared_ptr<TConfigLibVO> TConfigBO::curLib()
{
    const auto config = getConfigVO();
    const TConfigLibList& list = config->libList();
    if (list.isEmpty())
        return std::make_shared<TConfigLibVO>();
    // A number below 1 (0 is the number stored before any library was chosen) names the first library too.
    if (config->libIndex() > list.size() || config->libIndex() < 1)
        config->setLibIndex(1);
    return list[config->libIndex() - 1];
}

qint16 TConfigBO::libIndex()
{
    const auto config = getConfigVO();
    if (config->libIndex() > config->libList().size())
        config->setLibIndex(1);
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
        return false;
    }
}

std::shared_ptr<TConfigVO> TConfigBO::readConfigVO(const QString& filename)
{
    if (!modFile::LocalFileExists(filename))
        return nullptr;
    QByteArray bytes = readWhole(filename);
    m_rc4->DecryptByte(bytes, settings().configKeyText);
    auto vo = std::make_shared<TConfigVO>();
    vo->parseXml(win::fromAnsi(bytes));
    return vo;
}

std::shared_ptr<TConfigVO> TConfigBO::getConfigVO()
{
    if (m_config)
        return m_config;
    try {
        const QString shippedPath = GetProgramFolder() + kLibDat;
        auto shipped = readConfigVO(shippedPath);
        if (!shipped)
            throw win::Error(win::kErrFileNotFound,
                             QStringLiteral("The program configuration %1 is missing; the program cannot start "
                                            "without it.")
                                 .arg(QDir::toNativeSeparators(shippedPath)));
        m_config = shipped;
        // The shipped record only names the data folder; the user's record, once saved, replaces it whole.
        if (auto user = readConfigVO(GetDataFolder(shipped->productName()) + kLibDat))
            m_config = user;
        ReadLibList(*m_config);
    } catch (...) {
        m_config.reset();
        throw;
    }
    return m_config;
}

void TConfigBO::saveConfigVO(const std::shared_ptr<TConfigVO>& vo)
{
    if (!vo)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("There is no configuration to save."));
    const QString folder = GetDataFolder(vo->productName());
    QByteArray config = win::toAnsi(vo->toXml());
    m_rc4->EncryptByte(config, settings().configKeyText);
    QByteArray list = win::toAnsi(vo->toLibXml());
    m_rc4->EncryptByte(list, listKey(*vo));

    // Both files are written out beside their targets before either is put in place, lib.dat first: a write
    // that fails leaves both as they were, and a failed lib.dat never lets list.dat through.
    win::SafeFile configFile(folder + kLibDat);
    if (!configFile.open() || !configFile.write(config))
        throwAccess(folder + kLibDat, configFile.errorString());
    win::SafeFile listFile(folder + kListDat);
    if (!listFile.open() || !listFile.write(list))
        throwAccess(folder + kListDat, listFile.errorString());
    if (!configFile.commit())
        throwAccess(folder + kLibDat, configFile.errorString());
    if (!listFile.commit())
        throwAccess(folder + kListDat, listFile.errorString());
    m_config = vo;
}

void TConfigBO::SaveLibList(const TConfigVO& vo)
{
    const QString path = GetDataFolder(vo.productName()) + kListDat;
    QByteArray list = win::toAnsi(vo.toLibXml());
    m_rc4->EncryptByte(list, listKey(vo));
    QString error;
    if (!win::SafeFile::writeWhole(path, list, &error))
        throwAccess(path, error);
}

void TConfigBO::ReadLibList(TConfigVO& vo)
{
    const QString path = GetDataFolder(vo.productName()) + kListDat;
    if (modFile::LocalFileExists(path)) {
        QByteArray bytes = readWhole(path);
        m_rc4->DecryptByte(bytes, listKey(vo));
        vo.parseLibXml(win::fromAnsi(bytes));
    }
    if (!vo.libList().isEmpty())
        return;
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
