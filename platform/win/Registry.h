#pragma once

#include "win/WinExport.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

// A small registry of our own, kept in one file per hive under a root folder. The root is
// $WIN_REGISTRY_ROOT when set (every test sets its own), else the user's configuration folder.
// Key and value names compare without regard to letter case, as the platform's do. Every change reads its hive
// again and writes it under the hive's lock file, so that changes made by several processes at once all apply.
namespace win {

using HKEY = quintptr;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

inline constexpr quint32 REG_NONE = 0;
inline constexpr quint32 REG_SZ = 1;
inline constexpr quint32 REG_DWORD = 4;

inline constexpr quint32 KEY_QUERY_VALUE = 0x0001;
inline constexpr quint32 KEY_SET_VALUE = 0x0002;
inline constexpr quint32 KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr quint32 KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr quint32 KEY_READ = 0x20019;
inline constexpr quint32 KEY_WRITE = 0x20006;
inline constexpr quint32 KEY_ALL_ACCESS = 0xF003F;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_DATA = 13;
inline constexpr long ERROR_WRITE_FAULT = 29;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;
inline constexpr long ERROR_BADDB = 1009;

WIN_EXPORT QString registryRoot();
// Why the last registry call of this thread failed with ERROR_BADDB (a store that does not parse: its file is
// named and left as it is) or ERROR_INVALID_DATA (a stored number that does not fit: its key and value are
// named); "" when it did not fail so.
WIN_EXPORT QString registryFailure();

WIN_EXPORT long RegOpenKeyEx(HKEY root, const QString& subKey, quint32 access, HKEY* result);
WIN_EXPORT long RegCreateKeyEx(HKEY root, const QString& subKey, quint32 access, HKEY* result);
WIN_EXPORT long RegCloseKey(HKEY key);
// With data null only the type and size are reported. The size of a text is its length in characters
// including the terminating NUL; of a number, 4.
WIN_EXPORT long RegQueryValueEx(HKEY key, const QString& name, quint32* type, QVariant* data, quint32* size);
WIN_EXPORT long RegSetValueEx(HKEY key, const QString& name, quint32 type, const QVariant& data);
WIN_EXPORT long RegDeleteValue(HKEY key, const QString& name);
// Deletes a key that has no subkeys.
WIN_EXPORT long RegDeleteKey(HKEY root, const QString& subKey);
// Deletes a key with everything below it.
WIN_EXPORT long RegDeleteTree(HKEY root, const QString& subKey);
WIN_EXPORT long RegEnumKeyEx(HKEY key, quint32 index, QString* name);
WIN_EXPORT long RegEnumValue(HKEY key, quint32 index, QString* name);

} // namespace win
