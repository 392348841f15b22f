#pragma once

#include <QString>
#include <QStringList>

// The installation values the installer left under HKEY_LOCAL_MACHINE, and the folders an uninstall may touch.
inline const QString kInstallKey = QStringLiteral("SOFTWARE\\Dossara Suite");
inline const QStringList kInstallValues = {QStringLiteral("ProductCode"), QStringLiteral("ProductName"),
                                           QStringLiteral("ProductVersion"), QStringLiteral("InstallPath"),
                                           QStringLiteral("StartMenuPath")};

struct TInstallInfo
{
    QString ProductCode; // base name of the launcher's program file
    QString ProductName;
    QString ProductVersion;
    QString InstallPath;   // the program folder, ending with a separator
    QString StartMenuPath; // the product's Start-menu folder

    // The product's folder name in a Start menu: "<ProductName> <ProductVersion>".
    QString productFolderName() const { return ProductName + QLatin1Char(' ') + ProductVersion; }
};

// Reads the five values (missing ones read as ""); true when InstallPath and StartMenuPath both exist. The key is
// opened, never created.
bool ReadInstallInfo(TInstallInfo* info);

// What the steps work on, taken only from values that passed the checks of planUninstall.
struct UninstallPlan
{
    QString installFolder;        // the program folder as found on disk, ending with "/"
    QStringList startMenuFolders; // the user's, the all-users' (when writable) and StartMenuPath, each once
};

// Checks the values before anything is touched: ProductCode, ProductName and ProductVersion are plain names
// (not empty, no separators, not "." or ".."), InstallPath is an absolute existing folder other than the root,
// and StartMenuPath is absolute, ends with the product's folder name and lies directly in the user's or the
// all-users' programs folder. Returns "" and fills the plan, or the reason why the values cannot be used.
QString planUninstall(const TInstallInfo& info, UninstallPlan* plan);
