#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// The product as its installer leaves it, in the test's own home and registry: a program folder with the eight
// program files (the add-in and the pane control registered by regsvr32) and one file of the user's, the five
// installation values under HKEY_LOCAL_MACHINE, the Start-menu folder in the user's programs folder (with a
// read-only entry and a read-only sub-folder), and a data folder with the user's configuration.
struct InstallFixture
{
    struct Sources
    {
        QString addIn;    // library copied as Dossara.dll
        QString pane;     // library copied as DossaraPane.ocx
        QString regsvr32; // the regsvr32.exe that registers them
    };

    static inline const QString kProductCode = QStringLiteral("Dossaros");
    static inline const QString kProductName = QStringLiteral("Dossara");
    static inline const QString kProductVersion = QStringLiteral("1.0");
    // The program files, in the order the uninstaller deletes them.
    static const QStringList& programFiles();

    // Installs into programFolder (created; ends with "/"). Returns "" or what failed.
    QString install(const QString& programFolder, const Sources& sources);

    // Replaces the installation values (a value given as a null text is removed).
    static void setValues(const QMap<QString, QString>& values);
    static QMap<QString, QString> values(); // the values present

    QString programFolder;
    QString startMenuFolder;
    QString dataFolder;
    QString userFile; // in the program folder, not installed
};

} // namespace testsupport
