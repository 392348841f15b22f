#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// The product as the install step (DossaraSetup) leaves it, in the test's own home and registry: a program folder
// of links to the build's programs, with the given libraries copied in as the add-in and the pane control (and
// registered by regsvr32), placeholders for the program files the build does not make yet, and one file of the
// user's; the five installation values under HKEY_LOCAL_MACHINE; the Start-menu folder in the user's programs
// folder, given a read-only entry and a read-only sub-folder; a data folder with the user's configuration.
struct InstallFixture
{
    struct Sources
    {
        QString addIn;     // library copied as Dossara.dll
        QString pane;      // library copied as DossaraPane.ocx
        QString binFolder; // the build's program folder
    };

    static inline const QString kProductCode = QStringLiteral("Dossaros");
    static inline const QString kProductName = QStringLiteral("Dossara");
    static inline const QString kProductVersion = QStringLiteral("1.0");
    // The program files, in the order the uninstaller deletes them.
    static const QStringList& programFiles();

    // Installs into programFolder (created). A test failure when it does not succeed.
    void install(const QString& programFolder, const Sources& sources);

    // Replaces the installation values (a value given as a null text is removed).
    static void setValues(const QMap<QString, QString>& values);
    static QMap<QString, QString> values(); // the values present

    QString programFolder;
    QString startMenuFolder;
    QString dataFolder;
    QString userFile; // in the program folder, not installed
};

} // namespace testsupport
