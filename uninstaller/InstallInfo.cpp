/*
 * Reads the installation values that the installer left in the machine registry and turns them
 * into the folders an uninstall may work on. ReadInstallInfo fills a TInstallInfo. planUninstall
 * then checks each value and resolves the program folder and the Start-menu folders against the
 * folders found on disk. Path handling first strips trailing separators, then accepts only clean
 * absolute paths, then compares resolved (canonical) forms. Any failure before the plan is filled
 * leaves the plan empty.
 */
#include "InstallInfo.h"

#include "win/Registry.h"
#include "win/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// Only REG_SZ data yields text. A value of another type reads as "" but still sets *exists to
// true, so ReadInstallInfo counts it as present and planUninstall later rejects it as empty.
QString readText(win::HKEY key, const QString& name, bool* exists = nullptr)
{
    quint32 type = win::REG_NONE;
    QVariant data;
    const bool found = win::RegQueryValueEx(key, name, &type, &data, nullptr) == win::ERROR_SUCCESS;
    if (exists)
        *exists = found;
    return found && type == win::REG_SZ ? data.toString() : QString();
}

// Returns "" for an acceptable name, else the reason. For example, what "ProductName" with name
// "a/b" gives "ProductName \"a/b\" is not a plain name". Control characters below 0x20 are refused
// as well.
QString plainNameFault(const QString& what, const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("%1 is empty").arg(what);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("%1 \"%2\" is not a name").arg(what, name);
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return QStringLiteral("%1 \"%2\" is not a plain name").arg(what, name);
    }
    return {};
}

QString withoutTrailingSeparators(QString path)
{
    // The size check keeps a lone "/" as it is, so "///" becomes "/" and "/opt/x//" becomes
    // "/opt/x".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// An absolute path written without "." or ".." parts or doubled separators.
bool isCleanAbsolute(const QString& path)
{
    // cleanPath also drops a trailing separator, so "/a/b/" fails here; callers strip trailing
    // separators first.
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

// A programs folder that a Start-menu folder may lie in: as found on disk; "" when it cannot serve.
QString baseFolder(const QString& path)
{
    // The root is refused both as written and after resolving, so a link that leads to "/" cannot
    // serve either.
    const QString clean = withoutTrailingSeparators(path);
    if (!isCleanAbsolute(clean) || clean == QLatin1String("/"))
        return {};
    // canonicalFilePath resolves links and gives "" for a path that does not exist, which the
    // isDir test then rejects.
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical == QLatin1String("/") || !QFileInfo(canonical).isDir() ? QString() : canonical;
}

QString userProgramsFolder()
{
    win::HKEY key = 0;
    // A missing Shell Folders key leaves no user base, and StartMenuPath must then lie in the
    // all-users folder.
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER,
                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                          win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return {};
    const QString path = readText(key, QStringLiteral("Programs"));
    win::RegCloseKey(key);
    return baseFolder(path);
}

QString commonProgramsFolder()
{
    const QString base = baseFolder(win::SHGetSpecialFolderPath(win::CSIDL_COMMON_PROGRAMS));
    // Another user's (or a read-only) shared folder is not ours to clean.
    if (base.isEmpty() || ::access(QFile::encodeName(base).constData(), W_OK) != 0)
        return {};
    return base;
}

} // namespace

bool ReadInstallInfo(TInstallInfo* info)
{
    *info = {};
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kInstallKey, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
        return false;
    bool hasInstallPath = false;
    bool hasStartMenuPath = false;
    info->ProductCode = readText(key, QStringLiteral("ProductCode"));
    info->ProductName = readText(key, QStringLiteral("ProductName"));
    info->ProductVersion = readText(key, QStringLiteral("ProductVersion"));
    info->InstallPath = readText(key, QStringLiteral("InstallPath"), &hasInstallPath);
    info->StartMenuPath = readText(key, QStringLiteral("StartMenuPath"), &hasStartMenuPath);
    win::RegCloseKey(key);
    // Only these two values decide the result; missing name values read as "" and are refused
    // later by planUninstall.
    if (!hasInstallPath || !hasStartMenuPath) {
        *info = {};
        return false;
    }
    return true;
}

// The checks run in a fixed order (names, InstallPath, StartMenuPath) and the first fault is
// returned. The plan is written only after all checks pass.
QString planUninstall(const TInstallInfo& info, UninstallPlan* plan)
{
    *plan = {};
    for (const auto& [what, value] : {std::pair{QStringLiteral("ProductCode"), info.ProductCode},
                                      std::pair{QStringLiteral("ProductName"), info.ProductName},
                                      std::pair{QStringLiteral("ProductVersion"), info.ProductVersion}}) {
        const QString fault = plainNameFault(what, value);
        if (!fault.isEmpty())
            return fault;
    }

    // The registry value ends with a separator, so "/opt/prog/" must become "/opt/prog" before the
    // clean-path test.
    const QString install = withoutTrailingSeparators(info.InstallPath);
    if (install.isEmpty())
        return QStringLiteral("InstallPath is empty");
    if (!isCleanAbsolute(install))
        return QStringLiteral("InstallPath \"%1\" is not an absolute folder path").arg(info.InstallPath);
    // The steps work on the resolved folder, not the path as written, so a link in InstallPath is
    // followed once, here.
    const QString installFolder = QFileInfo(install).canonicalFilePath();
    if (installFolder.isEmpty() || !QFileInfo(installFolder).isDir())
        return QStringLiteral("InstallPath \"%1\" is not an existing folder").arg(info.InstallPath);
    if (installFolder == QLatin1String("/"))
        return QStringLiteral("InstallPath \"%1\" is the root folder").arg(info.InstallPath);

    const QString folderName = info.productFolderName();
    // Both bases are read even when StartMenuPath names only one, because the plan cleans the
    // product folder in each usable base.
    const QString userBase = userProgramsFolder();
    const QString commonBase = commonProgramsFolder();

    const QString startMenu = withoutTrailingSeparators(info.StartMenuPath);
    if (startMenu.isEmpty())
        return QStringLiteral("StartMenuPath is empty");
    // The last part must equal productFolderName(); for example, ProductName "Suite" and
    // ProductVersion "2" require a folder named "Suite 2".
    if (!isCleanAbsolute(startMenu) || QFileInfo(startMenu).fileName() != folderName)
        return QStringLiteral("StartMenuPath \"%1\" is not a folder named \"%2\"").arg(info.StartMenuPath, folderName);
    const QString parent = QFileInfo(startMenu).path();
    // The parent matches whether it is written as the base or reaches it through links. For
    // example, with Programs a link to /data/P, the base is /data/P and the parent
    // "/home/u/Programs" resolves to it.
    const QString parentFound = QFileInfo(parent).canonicalFilePath();
    // An empty base (missing or unwritable) never holds anything.
    const auto holds = [&](const QString& base) { return !base.isEmpty() && (parent == base || parentFound == base); };
    if (!holds(userBase) && !holds(commonBase))
        return QStringLiteral("StartMenuPath \"%1\" is not in a programs folder").arg(info.StartMenuPath);

    // StartMenuPath is one of the two product folders below, reached by the path found on disk.
    plan->installFolder = installFolder + QLatin1Char('/');
    // The product folder is listed under every usable base. When both bases resolve to the same
    // folder, removeDuplicates leaves a single entry.
    for (const QString& base : {userBase, commonBase}) {
        if (!base.isEmpty())
            plan->startMenuFolders << base + QLatin1Char('/') + folderName;
    }
    plan->startMenuFolders.removeDuplicates();
    return {};
}
