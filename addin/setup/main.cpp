// The per-user install step of a program folder (what an installer leaves behind): the Office host program
// registered as the local server of the three applications, the add-in and the pane control registered by
// regsvr32.exe, the installation values the uninstaller reads, and a Start-menu entry for the launcher.
// Running it again gives the same result.
//
//   DossaraSetup [program folder]      (default: the folder of this program)
#include "win/Process.h"
#include "win/MainGuard.h"
#include "win/Registry.h"
#include "win/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString kProductCode = QStringLiteral("Dossaros");
const QString kProductName = QStringLiteral("Dossara");
const QString kProductVersion = QStringLiteral(DOSSARA_VERSION);

bool run(const QString& program, const QStringList& arguments, QTextStream& err)
{
    // Hidden: registering shows nothing, and needs no display.
    win::StartOptions options;
    options.hidden = true;
    options.waitMs = 120000;
    const win::StartResult result = win::StartProgram(program, arguments, options);
    if (!result.succeeded()) {
        err << "DossaraSetup: " << QFileInfo(program).fileName() << ' ' << arguments.join(QLatin1Char(' '))
            << " failed: " << result.errorText << "\n"
            << QString::fromLocal8Bit(result.standardError);
        return false;
    }
    return true;
}

// The registry's own reason for the last failed call, as a line of its own; "" when it gave none.
QString failureLine()
{
    const QString failure = win::registryFailure();
    return failure.isEmpty() ? QString() : QStringLiteral("DossaraSetup: ") + failure + QLatin1Char('\n');
}

bool writeInstallValues(const QString& folder, const QString& startMenu, QTextStream& err)
{
    win::HKEY key = 0;
    if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Dossara Suite"), win::KEY_ALL_ACCESS,
                            &key) != win::ERROR_SUCCESS) {
        err << "DossaraSetup: the installation values cannot be written\n" << failureLine();
        return false;
    }
    const QList<std::pair<QString, QString>> values = {{QStringLiteral("ProductCode"), kProductCode},
                                                       {QStringLiteral("ProductName"), kProductName},
                                                       {QStringLiteral("ProductVersion"), kProductVersion},
                                                       {QStringLiteral("InstallPath"), folder},
                                                       {QStringLiteral("StartMenuPath"), startMenu}};
    bool ok = true;
    QString failure;
    for (const auto& [name, value] : values) {
        ok = win::RegSetValueEx(key, name, win::REG_SZ, value) == win::ERROR_SUCCESS && ok;
        if (!ok && failure.isEmpty())
            failure = failureLine();
    }
    win::RegCloseKey(key);
    if (!ok)
        err << "DossaraSetup: the installation values cannot be written\n" << failure;
    return ok;
}

// A desktop entry's Exec argument: quoted, with the characters the format reserves escaped.
QString desktopQuoted(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    // Inside a desktop file's string value, a backslash is escaped once more.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool writeStartMenu(const QString& folder, const QString& startMenu, QTextStream& err)
{
    if (!QDir().mkpath(startMenu)) {
        err << "DossaraSetup: cannot make " << startMenu << "\n";
        return false;
    }
    QSaveFile file(startMenu + QStringLiteral("/Dossaros.desktop"));
    if (!file.open(QIODevice::WriteOnly)) {
        err << "DossaraSetup: cannot write the Start-menu entry\n";
        return false;
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\nType=Application\nName=" << kProductName << "\nComment=Document library\nExec="
        << desktopQuoted(folder + QStringLiteral("Dossaros.exe")) << "\nPath=" << folder
        << "\nTerminal=false\nCategories=Office;\n";
    out.flush();
    if (!file.commit()) {
        err << "DossaraSetup: cannot write the Start-menu entry\n";
        return false;
    }
    return true;
}

} // namespace

static int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString folder = args.isEmpty() ? QCoreApplication::applicationDirPath() : args.first();
    folder = QFileInfo(folder).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        err << "DossaraSetup: no program folder " << (args.isEmpty() ? QString() : args.first()) << "\n";
        return 2;
    }
    folder += QLatin1Char('/');
    const QString programs = win::SHGetSpecialFolderPath(win::CSIDL_PROGRAMS);
    if (programs.isEmpty()) {
        err << "DossaraSetup: the desktop has no applications menu folder\n";
        return 1;
    }
    const QString startMenu = programs + QLatin1Char('/') + kProductName + QLatin1Char(' ') + kProductVersion;

    bool ok = run(folder + QStringLiteral("OfficeHost"), {QStringLiteral("--register")}, err);
    for (const QString& server : {QStringLiteral("Dossara.dll"), QStringLiteral("DossaraPane.ocx")}) {
        if (QFileInfo::exists(folder + server))
            ok = run(folder + QStringLiteral("regsvr32.exe"), {QStringLiteral("/s"), folder + server}, err) && ok;
    }
    ok = writeInstallValues(folder, startMenu, err) && ok;
    ok = writeStartMenu(folder, startMenu, err) && ok;
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    return win::guardedMain("setup", [&] { return runMain(argc, argv); });
}
