#include "Settings.h"

#include "win/CodePage.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

BuiltInSettings& current()
{
    static BuiltInSettings values = compiledSettings();
    return values;
}

} // namespace

BuiltInSettings compiledSettings()
{
    BuiltInSettings s;
    s.configKeyText = QStringLiteral("http://www.brindlewaxcart.io/");
    s.documentKeyText = QStringLiteral("http://www.brindlewaxcart.io");
    s.packagingKeyText = QStringLiteral("http://www.quillmarsh.org");
    s.defaultLockPassword = QStringLiteral("684");
    s.defaultFtpServer = QStringLiteral("ftp.brindlewaxcart.io");
    s.defaultFtpUser = QStringLiteral("guest");
    s.defaultFtpPassword = QStringLiteral("ftp.Kel_Marrow_Sun.NET");
    s.reservedFtpSuffix = QStringLiteral(".brindlewaxcart.io");
    s.codePage = QByteArrayLiteral("windows-1252");
    return s;
}

const BuiltInSettings& settings()
{
    return current();
}

bool isReservedFtpServer(const QString& server)
{
    QString suffix = settings().reservedFtpSuffix.toLower();
    if (suffix.isEmpty())
        return false;
    // A suffix given without its dot in settings.ini still names only the domain's own hosts.
    if (!suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));
    return server.toLower().endsWith(suffix);
}

void setSettings(const BuiltInSettings& values)
{
    current() = values;
    win::setAnsiCodePage(values.codePage);
}

void loadSettings(const QString& programFolder)
{
    // The packaging key stays the compiled one: a viewer runs far from any program folder and reads no settings
    // file, so a document packaged under another key could not be opened.
    BuiltInSettings s = compiledSettings();
    const QString file = QDir(programFolder).filePath(QStringLiteral("settings.ini"));
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Settings"));
        auto read = [&ini](const char* name, QString& value) { value = ini.value(QLatin1String(name), value).toString(); };
        read("configKeyText", s.configKeyText);
        read("documentKeyText", s.documentKeyText);
        read("defaultLockPassword", s.defaultLockPassword);
        read("defaultFtpServer", s.defaultFtpServer);
        read("defaultFtpUser", s.defaultFtpUser);
        read("defaultFtpPassword", s.defaultFtpPassword);
        read("reservedFtpSuffix", s.reservedFtpSuffix);
        s.codePage = ini.value(QStringLiteral("codePage"), QString::fromLatin1(s.codePage)).toString().toLatin1();
    }
    setSettings(s);
}
