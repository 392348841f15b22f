/*
 * Builds an installed product for a test, and reads and writes its installation values. install
 * links the build's programs into the folder and copies in the two libraries. It writes
 * placeholders for program files that are missing and runs the setup program. It then adds a user
 * file, a Start-menu folder that is partly read-only, and a data file. setValues and values work
 * on one key under HKEY_LOCAL_MACHINE; values reads only the five names listed here.
 */
#include "InstallFixture.h"

#include "Install.h"
#include "TestEnv.h"
#include "win/Registry.h"
#include "win/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Dossara Suite");
// The only names values() reads; any other value under the key is not returned.
const QStringList kValueNames = {"ProductCode", "ProductName", "ProductVersion", "InstallPath", "StartMenuPath"};

} // namespace

const QStringList& InstallFixture::programFiles()
{
    static const QStringList files = {kProductCode + ".exe", "Royale.cts",    "Deploy.exe",  "Sheetcase.exe",
                                      "Docucase.exe",        "Slidecase.exe", "Dossara.dll", "DossaraPane.ocx"};
    return files;
}

void InstallFixture::install(const QString& folder, const Sources& sources)
{
    const QStringList libraries = {"Dossara.dll", "DossaraPane.ocx"};
    // The two libraries are left out of the links, because QFile::copy below does not overwrite
    // and would fail over a link.
    programFolder = linkedProgramFolder(sources.binFolder, folder, libraries);
    // Copies, not links: tests change them.
    ASSERT_TRUE(QFile::copy(sources.addIn, programFolder + libraries[0]));
    ASSERT_TRUE(QFile::copy(sources.pane, programFolder + libraries[1]));
    for (const QString& name : programFiles()) {
        // Files the build already makes arrive as links. Only the missing ones get a text
        // placeholder naming the file.
        if (!QFileInfo::exists(programFolder + name))
            writeFile(programFolder + name, "program file " + name.toUtf8());
    }
    installProgramFolder(programFolder);
    // A failed ASSERT inside installProgramFolder returns only from that helper, so this check
    // stops install as well.
    if (::testing::Test::HasFatalFailure())
        return;
    userFile = programFolder + "notes.txt";
    writeFile(userFile, "the user's own file");

    startMenuFolder = win::SHGetSpecialFolderPath(win::CSIDL_PROGRAMS) + '/' + kProductName + ' ' + kProductVersion;
    // Checks that setup stored the folder this fixture expects before files are written into it.
    ASSERT_EQ(values().value("StartMenuPath"), startMenuFolder);
    writeFile(startMenuFolder + "/Uninstall.desktop", "[Desktop Entry]\nName=Uninstall\n");
    // The entry is written first and then made read-only. Tools gets its file before it loses
    // write permission, so nothing can be added to or deleted from it.
    QFile::setPermissions(startMenuFolder + "/Uninstall.desktop", QFile::ReadOwner);
    writeFile(startMenuFolder + "/Tools/Deploy.desktop", "[Desktop Entry]\nName=Deploy\n");
    QFile::setPermissions(startMenuFolder + "/Tools", QFile::ReadOwner | QFile::ExeOwner);

    dataFolder = win::SHGetSpecialFolderPath(win::CSIDL_LOCAL_APPDATA) + '/' + kProductName + '/';
    writeFile(dataFolder + "list.dat", "the user's libraries");
}

void InstallFixture::setValues(const QMap<QString, QString>& values)
{
    win::HKEY key = 0;
    win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kKey, win::KEY_ALL_ACCESS, &key);
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A null QString removes the value; an empty but non-null one is stored as an empty text.
        if (it.value().isNull())
            win::RegDeleteValue(key, it.key());
        else
            win::RegSetValueEx(key, it.key(), win::REG_SZ, it.value());
    }
    win::RegCloseKey(key);
}

QMap<QString, QString> InstallFixture::values()
{
    QMap<QString, QString> result;
    win::HKEY key = 0;
    // A missing key gives an empty map, not a failure.
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return result;
    for (const QString& name : kValueNames) {
        quint32 type = 0;
        QVariant data;
        if (win::RegQueryValueEx(key, name, &type, &data, nullptr) == win::ERROR_SUCCESS)
            result.insert(name, data.toString());
    }
    win::RegCloseKey(key);
    return result;
}

} // namespace testsupport
