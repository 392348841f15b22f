// The reader of a registry hive file, which every program of the user shares: whatever it holds, every call on
// it ends with a value or an error, and a hive that cannot be read is never written over.
#include "FuzzFiles.h"
#include "win/Registry.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

using namespace win;

namespace {

// Opens a key and reads its values and subkeys recursively. It stops at 256 values and 64 subkeys
// per key and at depth 4, so a wide or deep hive still ends quickly. A key that does not open
// simply returns.
void walk(HKEY parent, const QString& subKey, int depth)
{
    HKEY key = 0;
    if (RegOpenKeyEx(parent, subKey, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (quint32 i = 0; i < 256; ++i) {
        QString name;
        if (RegEnumValue(key, i, &name) != ERROR_SUCCESS)
            break;
        quint32 type = 0, size = 0;
        QVariant data;
        // Each value is queried twice: once with its data and once with a null data pointer, which
        // asks for the type and size only.
        RegQueryValueEx(key, name, &type, &data, &size);
        RegQueryValueEx(key, name, &type, nullptr, &size);
    }
    for (quint32 i = 0; i < 64 && depth < 4; ++i) {
        QString name;
        if (RegEnumKeyEx(key, i, &name) != ERROR_SUCCESS)
            break;
        walk(key, name, depth + 1);
    }
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, before any registry call: it makes an owner-only registry folder and
    // points WIN_REGISTRY_ROOT at it.
    static const bool rooted = [] {
        const QString root = fuzzfiles::folder() + QStringLiteral("registry");
        QDir().mkpath(root);
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return qputenv("WIN_REGISTRY_ROOT", QFile::encodeName(root));
    }();
    (void)rooted;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString hive = fuzzfiles::write(QStringLiteral("registry/HKEY_CURRENT_USER.json"), input);
    QFile::setPermissions(hive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    walk(HKEY_CURRENT_USER, QString(), 0);
    HKEY probe = 0;
    // ERROR_BADDB when opening the root marks the hive as unreadable. Only in that case is the
    // file checked afterwards to be byte-for-byte unchanged.
    const bool readable = RegOpenKeyEx(HKEY_CURRENT_USER, QString(), KEY_READ, &probe) != ERROR_BADDB;
    if (probe)
        RegCloseKey(probe);

    HKEY key = 0;
    // A write is tried on every input, so the check below can catch an unreadable hive being
    // replaced.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Fuzz"), KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegSetValueEx(key, QStringLiteral("Value"), REG_SZ, QStringLiteral("written"));
        RegCloseKey(key);
    }
    if (!readable) {
        QFile file(hive);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != input) {
            std::fprintf(stderr, "a hive that could not be read was written over\n");
            std::abort();
        }
    }
    return 0;
}
