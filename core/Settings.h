#pragma once

#include <QByteArray>
#include <QString>

// The built-in settings: fixed when the product is built and the same in every deliverable. A settings file
// "settings.ini" in the program folder may override them (section [Settings]); a value changed after files
// were written makes those files unreadable.
struct BuiltInSettings
{
    QString configKeyText;    // key of lib.dat; followed by the product name, the key of list.dat
    QString documentKeyText;  // key of an encrypted document's trailer; followed by its password, of its body
    QString packagingKeyText; // key of a viewer program's resources
    QString defaultLockPassword;
    QString defaultFtpServer;
    QString defaultFtpUser;
    QString defaultFtpPassword;
    QString reservedFtpSuffix; // FTP servers a library may not use
    QByteArray codePage;       // the ANSI code page of every file the core writes
};

const BuiltInSettings& settings();
// Whether an FTP server name ends with the reserved suffix, in any letter case. The suffix begins with a dot, so
// the bare domain itself is not reserved.
bool isReservedFtpServer(const QString& server);
BuiltInSettings compiledSettings();
// Reads programFolder/settings.ini over the compiled values and applies the code page. Missing file: defaults.
void loadSettings(const QString& programFolder);
// For tests and for programs that compute their settings themselves.
void setSettings(const BuiltInSettings& values);
