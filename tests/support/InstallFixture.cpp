#include "InstallFixture.h"

#include "TestEnv.h"
#include "win/Process.h"
#include "win/Registry.h"
#include "win/SpecialFolders.h"

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Dossara Suite");
const QStringList kValueNames = {"ProductCode", "ProductName", "ProductVersion", "InstallPath", "StartMenuPath"};

QString copyAndRegister(const QString& from, const QString& to, const QString& regsvr32)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return QStringLiteral("cannot copy %1 to %2").arg(from, to);
    win::StartOptions options;
    options.hidden = true;
    options.waitMs = 60000;
    const auto r = win::StartProgram(regsvr32, {"/s", to}, options);
    return r.succeeded() ? QString() : QStringLiteral("regsvr32 %1: exit code %2 %3").arg(to).arg(r.exitCode).arg(r.errorText);
}

} // namespace

const QStringList& InstallFixture::programFiles()
{
    static const QStringList files = {kProductCode + ".exe", "Royale.cts",    "Deploy.exe",  "Sheetcase.exe",
                                      "Docucase.exe",        "Slidecase.exe", "Dossara.dll", "DossaraPane.ocx"};
    return files;
}

QString InstallFixture::install(const QString& folder, const Sources& sources)
{
    programFolder = folder.endsWith('/') ? folder : folder + '/';
    QDir().mkpath(programFolder);
    for (const QString& name : programFiles().mid(0, 6))
        writeFile(programFolder + name, "program file " + name.toUtf8());
    QFile::setPermissions(programFolder + kProductCode + ".exe",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const auto& [from, name] : {std::pair{sources.addIn, QStringLiteral("Dossara.dll")},
                                     std::pair{sources.pane, QStringLiteral("DossaraPane.ocx")}}) {
        const QString failed = copyAndRegister(from, programFolder + name, sources.regsvr32);
        if (!failed.isEmpty())
            return failed;
    }
    userFile = programFolder + "notes.txt";
    writeFile(userFile, "the user's own file");

    startMenuFolder = win::SHGetSpecialFolderPath(win::CSIDL_PROGRAMS) + '/' + kProductName + ' ' + kProductVersion;
    writeFile(startMenuFolder + "/Dossara.desktop", "[Desktop Entry]\nName=Dossara\n");
    writeFile(startMenuFolder + "/Uninstall.desktop", "[Desktop Entry]\nName=Uninstall\n");
    QFile::setPermissions(startMenuFolder + "/Uninstall.desktop", QFile::ReadOwner);
    writeFile(startMenuFolder + "/Tools/Deploy.desktop", "[Desktop Entry]\nName=Deploy\n");
    QFile::setPermissions(startMenuFolder + "/Tools", QFile::ReadOwner | QFile::ExeOwner);

    dataFolder = win::SHGetSpecialFolderPath(win::CSIDL_LOCAL_APPDATA) + '/' + kProductName + '/';
    writeFile(dataFolder + "list.dat", "the user's libraries");

    setValues({{"ProductCode", kProductCode},
               {"ProductName", kProductName},
               {"ProductVersion", kProductVersion},
               {"InstallPath", programFolder},
               {"StartMenuPath", startMenuFolder}});
    return {};
}

void InstallFixture::setValues(const QMap<QString, QString>& values)
{
    win::HKEY key = 0;
    win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kKey, win::KEY_ALL_ACCESS, &key);
    for (auto it = values.begin(); it != values.end(); ++it) {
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
