/*
 * Reads typed values from an open registry key and uses that to find the user's documents folder.
 * QueryRegistryValue first asks only for a value's type and size, then reads the data for text and
 * 32-bit numbers. GetDocumentsFolder opens the shell-folders key of the current user, reads one
 * value through QueryRegistryValue, closes the key and appends a separator.
 */
#include "modRegistry.h"

namespace modRegistry {

long QueryRegistryValue(win::HKEY key, const QString& valueName, QVariant& value)
{
    quint32 type = 0;
    quint32 size = 0;
    // A first call without a data buffer yields only the type and byte size, which decide how the
    // value is then read.
    long rc = win::RegQueryValueEx(key, valueName, &type, nullptr, &size);
    if (rc != win::ERROR_SUCCESS)
        return rc;
    QVariant read;
    switch (type) {
    case win::REG_SZ:
        rc = win::RegQueryValueEx(key, valueName, &type, &read, &size);
        value = rc == win::ERROR_SUCCESS ? read.toString() : QString();
        return rc;
    case win::REG_DWORD:
        rc = win::RegQueryValueEx(key, valueName, &type, &read, &size);
        if (rc == win::ERROR_SUCCESS)
            value = read.toUInt();
        return rc;
    // Values of any other type are not read at all, so value keeps what it held before.
    default:
        return -1;
    }
}

QString GetDocumentsFolder()
{
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER,
                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"), win::KEY_QUERY_VALUE,
                          &key) != win::ERROR_SUCCESS)
        return {};
    QVariant value;
    QueryRegistryValue(key, QStringLiteral("Personal"), value);
    win::RegCloseKey(key);
    QString path = value.toString();
    // An unreadable value leaves an empty path, which stays empty instead of becoming a lone
    // separator.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path;
}

} // namespace modRegistry
